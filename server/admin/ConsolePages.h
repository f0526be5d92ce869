#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "admin/RequestMeter.h"
#include "config/ServerConfig.h"
#include "db/Database.h"

namespace bd::server {

// The console's pages as HTML bodies, read from a reading connection. Nothing here writes.
class ConsolePages {
 public:
  ConsolePages(const ServerConfig& config, const RequestMeter& meter, std::string dbPath,
               std::function<int64_t()> clock, std::function<int64_t()> steadySeconds)
      : config_(config), meter_(meter), dbPath_(std::move(dbPath)), clock_(std::move(clock)),
        steady_(std::move(steadySeconds)) {}

  std::string Overview(Database& db) const;
  std::string Players(Database& db, const std::string& query) const;
  // Empty when there is no such player.
  std::string Player(Database& db, int64_t id, const std::string& csrf) const;
  std::string Matches(Database& db) const;
  std::string Deposits(Database& db) const;
  std::string Payouts(Database& db, const std::string& csrf) const;
  std::string Health(Database& db) const;
  std::string Audit(Database& db) const;

  // Whether the ledger's sums equal every balance: players checked, players that differ.
  struct LedgerCheck {
    int64_t players = 0;
    int64_t mismatched = 0;
    int64_t balanceCents = 0, ledgerCents = 0, balanceChips = 0, ledgerChips = 0;
  };
  static LedgerCheck CheckLedger(Database& db);

 private:
  const ServerConfig& config_;
  const RequestMeter& meter_;
  std::string dbPath_;
  std::function<int64_t()> clock_;
  std::function<int64_t()> steady_;
};

}  // namespace bd::server
