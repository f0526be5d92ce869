#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "admin/ConsolePages.h"
#include "admin/LoginLimiter.h"
#include "admin/RequestMeter.h"
#include "config/ServerConfig.h"
#include "db/Database.h"
#include "db/DbExecutor.h"
#include "http/HttpLib.h"

namespace bd::server {

// The operator's web console under /admin/. Off (every page 404) unless an operator password
// hash is configured. A log-in gives a session cookie (HttpOnly, SameSite=Strict) whose digest
// is stored; each session has a CSRF token that every form carries and every POST must match;
// failed log-ins are limited per peer; every operator action lands in the audit log.
class AdminConsole {
 public:
  static constexpr const char* kCookie = "bd_admin";
  static constexpr const char* kLoginCookie = "bd_admin_login";

  AdminConsole(Database& db, DbExecutor& executor, const ServerConfig& config, std::function<int64_t()> clock,
               const RequestMeter& meter, std::string dbPath);
  void Mount(httplib::Server& server);
  bool Enabled() const { return !config_.adminPasswordHash.empty(); }

 private:
  struct Session {
    std::string tokenHash;
    std::string csrf;
  };
  void Get(const httplib::Request& req, httplib::Response& res, const std::string& path);
  void Post(const httplib::Request& req, httplib::Response& res, const std::string& path);
  void LoginPage(httplib::Response& res, const std::string& error, int status = 200);
  void LogIn(const httplib::Request& req, httplib::Response& res);
  // Lets a player register another payout wallet; not while a payout to the old one is pending.
  void ClearWallet(const httplib::Request& req, httplib::Response& res);
  void Decide(const httplib::Request& req, httplib::Response& res, const Session& session, bool approve);
  std::optional<Session> FindSession(const httplib::Request& req);
  // Runs in one transaction with its audit row.
  void Audit(Database& db, const httplib::Request& req, const std::string& action, const std::string& target,
             const std::string& detail);
  void AuditAlone(const httplib::Request& req, const std::string& action, const std::string& target,
                  const std::string& detail);
  static void Send(httplib::Response& res, int status, const std::string& html);
  static void Redirect(httplib::Response& res, const std::string& to);
  static std::string Cookie(const httplib::Request& req, const std::string& name);

  Database& db_;
  DbExecutor& executor_;
  const ServerConfig& config_;
  std::function<int64_t()> clock_;
  LoginLimiter limiter_;
  // One password check at a time: each takes tens of MiB, and log-ins are not limited until they fail.
  std::mutex verifyMutex_;
  ConsolePages pages_;
};

}  // namespace bd::server
