/*
 * Gathers the services of one server in a single object, so that they are built together in Bind
 * and destroyed together in Stop. The constructor only wires them to each other; GameServer::Serve
 * opens the database and starts the threads. The order of the members matters, because later ones
 * are handed earlier ones.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "accounts/AccountService.h"
#include "admin/AdminConsole.h"
#include "admin/RequestMeter.h"
#include "analytics/AnalyticsService.h"
#include "config/ServerConfig.h"
#include "db/Database.h"
#include "db/DbExecutor.h"
#include "http/ApiRouter.h"
#include "http/HttpLib.h"
#include "http/HttpServer.h"
#include "matches/MatchService.h"
#include "payments/PaymentService.h"
#include "payouts/PayoutService.h"
#include "replay/ReplayPool.h"
#include "replay/ReplayVerifier.h"
#include "support/MessageService.h"
#include "support/SupportService.h"
#include "util/Ticker.h"

namespace bd::server {

// Everything one running server owns, in construction order.
class ServerParts {
 public:
  // Members are initialised in the order they are declared, whatever the order of this list, so
  // keep each one declared after those it is given.
  ServerParts(const ServerConfig& cfg, std::function<int64_t()> clockFn, ReplayPool::Settings replaySettings,
              const std::string& dbPath)
      : config(cfg),
        clock(std::move(clockFn)),
        executor(db),
        router(db, executor, config, clock),
        replays(std::move(replaySettings)),
        verifier(db, executor, config, replays, clock),
        accounts(config),
        matches(config, clock, replays, verifier),
        payments(config, clock),
        payouts(config),
        support(config),
        analytics(db, executor, config, clock),
        admin(db, executor, config, clock, meter, dbPath) {}

  ServerConfig config;
  std::function<int64_t()> clock;
  // Declared before the executor, so it is also destroyed after it.
  Database db;
  DbExecutor executor;
  HttpServer http;
  ApiRouter router;
  ReplayPool replays;
  ReplayVerifier verifier;
  AccountService accounts;
  MatchService matches;
  PaymentService payments;
  PayoutService payouts;
  SupportService support;
  MessageService messages;
  AnalyticsService analytics;
  // Fed by the HTTP logger set in GameServer::Serve and handed to the admin console, so it must
  // come before admin.
  RequestMeter meter;
  AdminConsole admin;
  // Prunes stored replies and gives back fees of games never started; stopped first.
  Ticker sweeper;
};

}  // namespace bd::server
