#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/ChargeItemConfig.h"
#include "config/RoomConfig.h"

namespace bd::server {

// Everything an operator can set: secrets, rooms, shop, grants and house rules. Loaded from a
// JSON file, patched by overrides, and the three secrets finally by environment variables
// (BD_SERVER_AUTH_KEY, BD_ANALYTICS_APP_KEY, BD_ANALYTICS_SECRET_KEY).
class ServerConfig {
 public:
  // Secrets.
  std::string authKey;
  std::string analyticsAppKey;
  std::string analyticsSecretKey;

  // Transport.
  int threads = 64;
  // Writing connections to a database server, so that as many requests run at once (each still
  // one transaction on one connection). An SQLite file has one writer whatever this says.
  int dbConnections = 4;
  std::string publicBaseUrl;  // empty: taken from the request's Host header
  size_t maxBodyBytes = 64 * 1024;
  // A request (line, headers and body) must arrive whole within this time of its first byte.
  int requestDeadlineSeconds = 10;
  // An open connection waiting this long for its next request is closed.
  int keepAliveSeconds = 10;
  // Connections one peer address may hold open at once; more are closed when accepted.
  int maxConnectionsPerAddress = 16;
  // How often stored replies are pruned and fees of games never started are given back.
  int sweepIntervalSeconds = 60;
  int64_t timestampWindowSeconds = 14 * 3600 + 300;
  size_t maxParamBytes = 4096;
  size_t maxParams = 32;
  // Stored replies (for retries): at most this many.
  int64_t maxStoredReplies = 100000;

  // Accounts.
  int64_t tokenLifetimeSeconds = 30LL * 24 * 3600;
  uint64_t pwhashOpsLimit = 0;  // 0: libsodium's interactive limits
  size_t pwhashMemLimit = 0;
  std::string namePrefix = "Player";
  size_t maxNameLength = 24;
  int headCount = 8;  // the client draws from eight head pictures
  std::string country;
  int countryCode = 1;
  std::string welcomeTitle;
  std::string welcomeContent;

  // Grants.
  int64_t newGuestChips = 1000;
  int64_t newGuestMoneyCents = 0;
  int64_t loginBonusChips = 200;
  int dayOffsetHours = 8;

  // House rules.
  std::vector<std::string> houseNames;
  int houseScoreMin = 80;
  int houseScoreMax = 260;
  int recentScores = 50;
  int minRecentScores = 5;
  // How old the room's recent scores may be when the house draws from them at a match begin
  // (0: read for every begin). Read once, they serve every begin of that moment.
  int recentScoresMaxAgeMs = 1000;
  // Matching by skill: a waiting player is joined by one whose rating is within the band, which
  // widens with the wait; the house plays from scores of players within the starting band.
  int ratingBand = 150;
  int ratingBandPerSecond = 25;
  int ratingBandMax = 1000;
  // The house never plays from the scores of players rated below this: a player who loses
  // cheap games on purpose to sink their rating still meets the house at this level.
  int houseRatingFloor = 1500;
  int resultWaitMaxSeconds = 5;
  int maxGameSeconds = 180;
  int scoreDeadlineSeconds = 900;
  // A side that has not started its game this long after its match begin gets its fee back.
  int beginDeadlineSeconds = 180;
  int maxScore = 1000000;
  int historyLimit = 20;
  int wheelPrograms = 3;
  int wheelLayouts = 3;
  int tutorialRoomId = 1;

  // Server replays of match games.
  int replayWorkers = 0;        // worker processes; 0: one per core
  int replayStartWorkers = 0;   // of them started with the server, in the background
  int replayTimeLimitMs = 2000;  // per replay
  int replayRetrySeconds = 5;    // first wait before an unverified game is tried again

  // Version check.
  int minVersion = 1;
  int latestVersion = 1;
  std::string upgradeUrl;

  // Payments.
  // The test checkout page that pays without any payment: only for test installs.
  bool sandboxCheckout = false;
  int paymentStatusWaitSeconds = 5;

  // Cash-out: the processing fee kept from every payout, and whether an approved payout goes to
  // the sandbox (on: the operator's approval is the payment) or is paid outside by the operator.
  int64_t payoutFeeCents = 100;
  int64_t payoutMaxCents = 100000;
  bool sandboxPayouts = true;

  // Operator console under /admin/: off while no password hash is set. The hash comes from
  // admin.password_hash or BD_ADMIN_PASSWORD_HASH; BD_ADMIN_PASSWORD (plain) is hashed at load.
  std::string adminPasswordHash;
  int64_t adminSessionSeconds = 8 * 3600;
  int adminLoginAttempts = 5;
  int64_t adminLoginWindowSeconds = 900;

  // Analytics.
  bool analyticsListEnabled = true;
  nlohmann::ordered_json analyticsInitConf = nlohmann::ordered_json::object();

  std::vector<std::string> notAvailableStates;
  std::vector<ChargeItemConfig> charge;
  std::vector<RoomConfig> rooms;

  // Reads `path`, applies `overrides` (a JSON merge patch) and the environment. False with a
  // reason in `error` when the file or a value is unusable.
  bool Load(const std::string& path, const nlohmann::json& overrides, std::string* error);
  // The same from JSON already in memory.
  bool LoadJson(nlohmann::json document, const nlohmann::json& overrides, std::string* error);

  const RoomConfig* FindRoom(int id) const;
  const ChargeItemConfig* FindChargeByAmount(int amount) const;
  const ChargeItemConfig* FindChargeById(int id) const;
};

}  // namespace bd::server
