#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "config/ServerConfig.h"
#include "db/Database.h"
#include "db/DbExecutor.h"
#include "http/HttpLib.h"

namespace bd::server {

// The analytics back end: four signed form posts under `base` ("/analytics/"), stored as events,
// and a loopback-only list of what arrived.
class AnalyticsService {
 public:
  AnalyticsService(Database& db, DbExecutor& executor, const ServerConfig& config, std::function<int64_t()> clock);
  void Mount(httplib::Server& server, const std::string& base);

 private:
  std::string Accept(const std::string& path, const std::string& body);
  std::string List(const httplib::Request& req);
  static std::map<std::string, std::string> ParseForm(const std::string& body);

  Database& db_;
  DbExecutor& executor_;
  const ServerConfig& config_;
  std::function<int64_t()> clock_;
};

}  // namespace bd::server
