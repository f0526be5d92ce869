#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "accounts/AccountService.h"
#include "analytics/AnalyticsService.h"
#include "config/ServerConfig.h"
#include "db/Database.h"
#include "db/DbExecutor.h"
#include "http/ApiRouter.h"
#include "http/HttpLib.h"
#include "http/HttpServer.h"
#include "matches/MatchService.h"
#include "payments/PaymentService.h"
#include "support/MessageService.h"
#include "support/SupportService.h"
#include "util/Ticker.h"

namespace bd::server {

// Everything one running server owns, in construction order.
class ServerParts {
 public:
  ServerParts(const ServerConfig& cfg, std::function<int64_t()> clockFn)
      : config(cfg),
        clock(std::move(clockFn)),
        executor(db),
        router(db, executor, config, clock),
        accounts(config),
        matches(config, clock),
        payments(config, clock),
        support(config),
        analytics(db, config, clock) {}

  ServerConfig config;
  std::function<int64_t()> clock;
  Database db;
  DbExecutor executor;
  HttpServer http;
  ApiRouter router;
  AccountService accounts;
  MatchService matches;
  PaymentService payments;
  SupportService support;
  MessageService messages;
  AnalyticsService analytics;
  // Prunes stored replies and gives back fees of games never started; stopped first.
  Ticker sweeper;
};

}  // namespace bd::server
