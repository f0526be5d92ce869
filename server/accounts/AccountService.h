#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "accounts/PasswordHasher.h"
#include "config/ServerConfig.h"
#include "http/ApiRouter.h"

namespace bd::server {

// Guests, e-mail accounts, tokens, the login record and the small profile operations.
class AccountService {
 public:
  using Json = nlohmann::ordered_json;
  explicit AccountService(const ServerConfig& config);

  void Register(ApiRouter& router);

  // A new guest with the configured starting grant, bound to the device. Caller holds the lock
  // inside a transaction.
  int64_t CreateGuest(Database& db, const std::string& udid, const std::string& bundleId, int64_t now);
  // `LoginResponce` of the user with `token` as its authorization.
  Json LoginRecord(Database& db, int64_t userId, const std::string& token, int64_t now) const;
  int64_t BonusDay(int64_t now) const;

 private:
  Json GuestLogin(RequestContext& ctx);
  void PrepareAccountLogin(RequestContext& ctx);
  Json AccountLogin(RequestContext& ctx);
  Json AutoLogin(RequestContext& ctx);
  Json PassDayLogin(RequestContext& ctx);
  void PrepareBindEmail(RequestContext& ctx);
  Json BindEmail(RequestContext& ctx);
  Json GuideCommit(RequestContext& ctx);
  Json ChangeHead(RequestContext& ctx);
  Json ChangeName(RequestContext& ctx);
  Json LoginReward(RequestContext& ctx);

  // Stores the login parameters and any reported local balances (recorded, never credited).
  void RecordLoginDetails(RequestContext& ctx, int64_t userId);
  std::string NormalisedEmail(const RequestContext& ctx) const;
  std::string NewToken(Database& db, int64_t userId, int64_t now) const;
  // What a log-in with an unknown e-mail verifies against.
  const std::string& UnknownAccountHash();

  const ServerConfig& config_;
  PasswordHasher hasher_;
  std::once_flag unknownHashOnce_;
  std::string unknownHash_;
};

}  // namespace bd::server
