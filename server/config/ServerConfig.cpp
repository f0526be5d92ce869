/*
 * Loads the server's settings from JSON, applies overrides and environment variables, and checks
 * the result before reporting success. Load reads and parses the file, and LoadJson does the rest,
 * so a caller with a ready document can skip the file. Members that are absent keep the value the
 * field already had, while a wrong type or a failed check throws internally and becomes the error
 * text. The order of steps matters: later sections use values read earlier, and the final checks
 * run once every source has been applied. A failed load can leave some fields already changed.
 */
#include "config/ServerConfig.h"

#include "accounts/PasswordHasher.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace bd::server {
namespace {

using Json = nlohmann::json;

// Typed read of an optional member; a member of the wrong type is an error, not a default.
template <typename T>
void Read(const Json& object, const char* key, T& out) {
  // An absent or null member leaves `out` alone, so whatever it held before the call is the
  // default. An `object` that is not a JSON object reads as if it had no members; a list entry of
  // that kind is then caught by the checks on its required values.
  if (!object.is_object()) return;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  try {
    out = it->get<T>();
  } catch (const Json::exception&) {
    throw std::runtime_error(std::string("config member \"") + key + "\" has the wrong type");
  }
}

// Gives a reference into `doc`, or to a shared empty object when the section is absent, so callers
// read both cases the same way. `doc` must stay alive and unchanged while the reference is used. A
// section that is present but null is an error, unlike a null member.
const Json& Section(const Json& doc, const char* key) {
  static const Json empty = Json::object();
  auto it = doc.find(key);
  if (it == doc.end()) return empty;
  if (!it->is_object()) throw std::runtime_error(std::string("config section \"") + key + "\" is not an object");
  return *it;
}

// A variable set to an empty string counts as unset, so it cannot blank a value from the file.
void ApplyEnv(const char* name, std::string& out) {
  if (const char* value = std::getenv(name); value != nullptr && *value != '\0') out = value;
}

void Require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

// Parses without exceptions, so malformed text is reported like a document that is not an object.
// `error` may be null when the caller needs no message.
bool ServerConfig::Load(const std::string& path, const Json& overrides, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read config file " + path;
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  Json doc = Json::parse(buffer.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = "config file " + path + " is not a JSON object";
    return false;
  }
  return LoadJson(std::move(doc), overrides, error);
}

// Works on its own copy of the document, which keeps the section references below valid until the
// end.
bool ServerConfig::LoadJson(Json doc, const Json& overrides, std::string* error) {
  try {
    // A JSON merge patch goes object by object: {"server":{"threads":8}} changes that one member,
    // and a null removes one. Arrays are replaced whole, so overriding "rooms" must give the full
    // list. It has to run before the first Section call, since it may move what those references
    // point to.
    if (overrides.is_object()) doc.merge_patch(overrides);
    const Json& secrets = Section(doc, "secrets");
    Read(secrets, "auth_key", authKey);
    Read(secrets, "analytics_app_key", analyticsAppKey);
    Read(secrets, "analytics_secret_key", analyticsSecretKey);
    // Applied after the file and the overrides, so the environment wins and the keys can be left
    // out of the file.
    ApplyEnv("BD_SERVER_AUTH_KEY", authKey);
    ApplyEnv("BD_ANALYTICS_APP_KEY", analyticsAppKey);
    ApplyEnv("BD_ANALYTICS_SECRET_KEY", analyticsSecretKey);

    const Json& server = Section(doc, "server");
    Read(server, "threads", threads);
    Read(server, "db_connections", dbConnections);
    Read(server, "public_base_url", publicBaseUrl);
    Read(server, "max_body_bytes", maxBodyBytes);
    Read(server, "request_deadline_seconds", requestDeadlineSeconds);
    Read(server, "keep_alive_seconds", keepAliveSeconds);
    Read(server, "max_connections_per_address", maxConnectionsPerAddress);

    const Json& requests = Section(doc, "requests");
    Read(requests, "timestamp_window_seconds", timestampWindowSeconds);
    Read(requests, "max_param_bytes", maxParamBytes);
    Read(requests, "max_params", maxParams);
    Read(requests, "max_stored_replies", maxStoredReplies);
    // This member belongs to the "server" section, although it is read among the request settings.
    Read(server, "sweep_interval_seconds", sweepIntervalSeconds);

    const Json& accounts = Section(doc, "accounts");
    Read(accounts, "token_lifetime_seconds", tokenLifetimeSeconds);
    Read(accounts, "pwhash_opslimit", pwhashOpsLimit);
    Read(accounts, "pwhash_memlimit", pwhashMemLimit);
    Read(accounts, "name_prefix", namePrefix);
    Read(accounts, "max_name_length", maxNameLength);
    Read(accounts, "head_count", headCount);
    Read(accounts, "country", country);
    Read(accounts, "country_code", countryCode);
    Read(accounts, "welcome_title", welcomeTitle);
    Read(accounts, "welcome_content", welcomeContent);

    const Json& grants = Section(doc, "grants");
    Read(grants, "new_guest_chips", newGuestChips);
    Read(grants, "new_guest_money_cents", newGuestMoneyCents);
    Read(grants, "login_bonus_chips", loginBonusChips);
    Read(grants, "day_offset_hours", dayOffsetHours);

    const Json& house = Section(doc, "house_rules");
    Read(house, "names", houseNames);
    Read(house, "score_min", houseScoreMin);
    Read(house, "score_max", houseScoreMax);
    Read(house, "recent_scores", recentScores);
    Read(house, "min_recent_scores", minRecentScores);
    Read(house, "recent_scores_max_age_ms", recentScoresMaxAgeMs);
    Read(house, "rating_band", ratingBand);
    Read(house, "rating_band_per_second", ratingBandPerSecond);
    Read(house, "rating_band_max", ratingBandMax);
    Read(house, "house_rating_floor", houseRatingFloor);
    Read(house, "result_wait_max_seconds", resultWaitMaxSeconds);
    Read(house, "max_game_seconds", maxGameSeconds);
    Read(house, "score_deadline_seconds", scoreDeadlineSeconds);
    Read(house, "begin_deadline_seconds", beginDeadlineSeconds);
    Read(house, "max_score", maxScore);
    Read(house, "history_limit", historyLimit);
    Read(house, "tutorial_room_id", tutorialRoomId);
    // -1 marks "not given". The value is a default for the rooms, so it is kept local and applied
    // in the room loop.
    int defaultWait = -1;
    Read(house, "wait_seconds", defaultWait);

    Read(doc, "wheel_programs", wheelPrograms);
    Read(doc, "wheel_layouts", wheelLayouts);

    const Json& replay = Section(doc, "replay");
    Read(replay, "workers", replayWorkers);
    Read(replay, "start_workers", replayStartWorkers);
    Read(replay, "time_limit_ms", replayTimeLimitMs);
    Read(replay, "retry_seconds", replayRetrySeconds);

    const Json& upgrade = Section(doc, "upgrade");
    Read(upgrade, "min_version", minVersion);
    Read(upgrade, "latest_version", latestVersion);
    Read(upgrade, "url", upgradeUrl);

    const Json& payments = Section(doc, "payments");
    Read(payments, "sandbox_checkout", sandboxCheckout);
    Read(payments, "status_wait_seconds", paymentStatusWaitSeconds);

    const Json& payouts = Section(doc, "payouts");
    Read(payouts, "fee_cents", payoutFeeCents);
    Read(payouts, "max_cents", payoutMaxCents);
    Read(payouts, "sandbox", sandboxPayouts);
    // The maximum must be strictly above the fee: a fee of 100 with a maximum of 100 is refused.
    Require(payoutFeeCents >= 0 && payoutMaxCents > payoutFeeCents, "payouts: fee_cents must be 0..max_cents");

    const Json& admin = Section(doc, "admin");
    Read(admin, "password_hash", adminPasswordHash);
    Read(admin, "session_seconds", adminSessionSeconds);
    Read(admin, "login_attempts", adminLoginAttempts);
    Read(admin, "login_window_seconds", adminLoginWindowSeconds);
    ApplyEnv("BD_ADMIN_PASSWORD_HASH", adminPasswordHash);
    // A plain password from the environment replaces a hash from the file or from
    // BD_ADMIN_PASSWORD_HASH. It is hashed with the limits from "accounts", so that section must
    // be read before this point.
    if (const char* plain = std::getenv("BD_ADMIN_PASSWORD"); plain != nullptr && *plain != '\0') {
      adminPasswordHash = PasswordHasher(pwhashOpsLimit, pwhashMemLimit).Hash(plain);
    }
    // An empty hash is accepted as "no password configured". Otherwise just the prefix is tested,
    // which catches a plain password put in the hash's place.
    Require(adminPasswordHash.empty() || adminPasswordHash.rfind("$argon2", 0) == 0,
            "admin.password_hash is not a libsodium password hash (make one with --hash-password)");
    Require(adminSessionSeconds > 0 && adminLoginAttempts >= 1 && adminLoginWindowSeconds > 0,
            "admin: session_seconds, login_attempts and login_window_seconds must be positive");

    const Json& analytics = Section(doc, "analytics");
    Read(analytics, "list_enabled", analyticsListEnabled);
    // Taken as it stands, with any JSON type, because the analytics service passes it through to
    // its clients.
    if (auto it = analytics.find("init_conf"); it != analytics.end()) analyticsInitConf = *it;

    Read(doc, "not_available_states", notAvailableStates);

    // Cleared first so that loading again replaces the list instead of appending; without a
    // "charge" member it ends up empty.
    charge.clear();
    if (auto it = doc.find("charge"); it != doc.end()) {
      Require(it->is_array(), "config \"charge\" is not an array");
      for (const Json& item : *it) {
        ChargeItemConfig c;
        Read(item, "id", c.id);
        Read(item, "type", c.type);
        Read(item, "amount", c.amount);
        // The amount starts at 0, so an item that leaves it out fails here too.
        Require(c.amount > 0, "charge item " + std::to_string(c.id) + " needs a positive amount");
        charge.push_back(c);
      }
    }

    rooms.clear();
    std::set<int> roomIds;
    if (auto it = doc.find("rooms"); it != doc.end()) {
      Require(it->is_array(), "config \"rooms\" is not an array");
      for (const Json& item : *it) {
        RoomConfig r;
        Read(item, "id", r.id);
        Read(item, "title", r.title);
        Read(item, "type", r.type);
        Read(item, "fee_currency", r.feeCurrency);
        Read(item, "fee_amount", r.feeAmount);
        Read(item, "reward_currency", r.rewardCurrency);
        Read(item, "reward_amount", r.rewardAmount);
        Read(item, "player_count", r.playerCount);
        const Json& info = Section(item, "info");
        Read(info, "cannotExit", r.cannotExit);
        Read(info, "waitingTime", r.waitingTime);
        // The room's own house_wait_seconds wins, then wait_seconds, then 5. With wait_seconds 8,
        // a room that gives none waits 8. A negative wait_seconds counts as not given, but a
        // negative value on the room itself is refused below.
        r.houseWaitSeconds = defaultWait >= 0 ? defaultWait : 5;
        Read(item, "house_wait_seconds", r.houseWaitSeconds);
        // The general score range is set first and then overridden by the room's members. A room
        // may give one end alone, and the check below tests the resulting pair.
        r.houseScoreMin = houseScoreMin;
        r.houseScoreMax = houseScoreMax;
        Read(item, "house_score_min", r.houseScoreMin);
        Read(item, "house_score_max", r.houseScoreMax);
        const std::string name = "room " + std::to_string(r.id);
        // insert reports false for an id already seen. FindRoom returns the first match, so a
        // second room with the same id could never be reached. Rooms without an id share 0, so two
        // of them collide as well.
        Require(roomIds.insert(r.id).second, name + " is listed twice");
        // Must come before the check on front(), which is undefined for an empty vector.
        Require(!r.rewardAmount.empty(), name + " needs at least one reward amount");
        Require(r.playerCount == 2, name + ": matches are duels, player_count must be 2");
        Require(r.feeAmount >= 0, name + " has a negative fee");
        Require(r.rewardAmount.front() >= 0, name + " has a negative reward");
        Require(r.houseWaitSeconds >= 0, name + " has a negative house wait");
        Require(r.houseScoreMin <= r.houseScoreMax, name + ": house score range is empty");
        rooms.push_back(r);
      }
    }

    // Checked after the environment has been applied, so a key supplied there alone passes.
    Require(!authKey.empty(), "secrets.auth_key is empty");
    Require(!analyticsAppKey.empty() && !analyticsSecretKey.empty(), "analytics keys are empty");
    Require(recentScoresMaxAgeMs >= 0 && recentScoresMaxAgeMs <= 60000,
            "house_rules.recent_scores_max_age_ms must be 0..60000");
    Require(threads >= 2 && threads <= 1024, "server.threads must be 2..1024");
    Require(dbConnections >= 1 && dbConnections <= 64, "server.db_connections must be 1..64");
    Require(timestampWindowSeconds > 0, "requests.timestamp_window_seconds must be positive");
    Require(requestDeadlineSeconds >= 1, "server.request_deadline_seconds must be at least 1");
    Require(keepAliveSeconds >= 1, "server.keep_alive_seconds must be at least 1");
    Require(maxConnectionsPerAddress >= 1, "server.max_connections_per_address must be at least 1");
    Require(maxStoredReplies >= 1, "requests.max_stored_replies must be at least 1");
    Require(sweepIntervalSeconds >= 1, "server.sweep_interval_seconds must be at least 1");
    // Starting must be due strictly before the score: with a score deadline of 60, the begin
    // deadline can be at most 59.
    Require(beginDeadlineSeconds >= 1 && beginDeadlineSeconds < scoreDeadlineSeconds,
            "house_rules.begin_deadline_seconds must be 1 .. score_deadline_seconds - 1");
    Require(tokenLifetimeSeconds > 0, "accounts.token_lifetime_seconds must be positive");
    Require(headCount >= 1, "accounts.head_count must be at least 1");
    Require(houseScoreMin <= houseScoreMax, "house_rules score range is empty");
    Require(wheelPrograms >= 1 && wheelLayouts >= 1, "wheel_programs and wheel_layouts must be at least 1");
    Require(replayWorkers >= 0 && replayStartWorkers >= 0 && replayTimeLimitMs >= 10 && replayRetrySeconds >= 1,
            "replay.workers and start_workers must be 0 or more, time_limit_ms at least 10, retry_seconds at least 1");
    Require(historyLimit >= 1, "house_rules.history_limit must be at least 1");
    Require(houseRatingFloor >= 0 && houseRatingFloor <= 10000, "house_rules.house_rating_floor must be 0..10000");
    Require(dayOffsetHours >= -14 && dayOffsetHours <= 14, "grants.day_offset_hours must be -14..14");
    // Leaves at least one name in the list, so code picking a house rival's name has something to
    // choose from.
    if (houseNames.empty()) houseNames = {"Rival"};
    // 0 means no tutorial room. The lookup has to follow the room loop, since it searches the list
    // built there.
    if (tutorialRoomId != 0) Require(FindRoom(tutorialRoomId) != nullptr, "tutorial room is not configured");
    return true;
  } catch (const std::exception& e) {
    // Messages from Read, Section and Require all arrive here, as do library exceptions, so
    // callers see one way of failing.
    if (error) *error = e.what();
    return false;
  }
}

// The pointer refers to an element of `rooms`, so it is valid until that list changes, for example
// through another load. Null means no such room.
const RoomConfig* ServerConfig::FindRoom(int id) const {
  for (const RoomConfig& r : rooms) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// Amounts are whole dollars, as in the configuration, not cents. Items may share an amount, in
// which case the one listed first is returned.
const ChargeItemConfig* ServerConfig::FindChargeByAmount(int amount) const {
  for (const ChargeItemConfig& c : charge) {
    if (c.amount == amount) return &c;
  }
  return nullptr;
}

// Ids are not checked for duplicates as room ids are, so here too the first listed item wins.
const ChargeItemConfig* ServerConfig::FindChargeById(int id) const {
  for (const ChargeItemConfig& c : charge) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace bd::server
