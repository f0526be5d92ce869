/*
 * Answers the players' log-in and profile calls and turns a log-in into one JSON record with the
 * user's fields, balance and token. Register ties each path to its handler. The two calls that
 * take a password are split: a Prepare step does the slow hashing and leaves its result in the
 * request's Scratch, and the handler then does the writes. The log-in handlers share one tail:
 * store the device details, issue or extend a token, then build the record from the row as it now
 * stands. Chips and money move only through Wallet, so the ledger keeps pace with them.
 */
#include "accounts/AccountService.h"

#include <algorithm>
#include <cctype>

#include "accounts/TokenStore.h"
#include "accounts/Wallet.h"
#include "db/DatabaseError.h"
#include "http/ApiCode.h"
#include "http/ApiError.h"
#include "support/MessageService.h"
#include "util/Crypto.h"
#include "util/TextCheck.h"

namespace bd::server {

// Keeps a reference to the configuration, not a copy, so the configuration must outlive this
// object. The hashing limits are the exception: they are fixed here.
AccountService::AccountService(const ServerConfig& config)
    : config_(config), hasher_(config.pwhashOpsLimit, config.pwhashMemLimit) {}

void AccountService::Register(ApiRouter& router) {
  // Every log-in reply carries the token, so none is stored: a retried log-in runs again (a guest
  // or an e-mail log-in gets a fresh token, the others extend or keep the one they carry).
  constexpr bool kSecret = true;
  // The first value of an entry is false where the caller has no token yet and true where the
  // handler relies on ctx.UserId(); the second is the optional Prepare step.
  router.Add("POST", "user/guest", {false, nullptr, [this](RequestContext& c) { return GuestLogin(c); }, kSecret});
  router.Add("POST", "user/login",
             {false, [this](RequestContext& c) { PrepareAccountLogin(c); }, [this](RequestContext& c) { return AccountLogin(c); },
              kSecret});
  router.Add("POST", "user/auto_login", {true, nullptr, [this](RequestContext& c) { return AutoLogin(c); }, kSecret});
  router.Add("POST", "user/auto_login_passday",
             {true, nullptr, [this](RequestContext& c) { return PassDayLogin(c); }, kSecret});
  router.Add("POST", "user/bind_email",
             {true, [this](RequestContext& c) { PrepareBindEmail(c); }, [this](RequestContext& c) { return BindEmail(c); },
              kSecret});
  // From here on the replies carry no token, so kSecret is left out.
  router.Add("POST", "user/guide_commit", {true, nullptr, [this](RequestContext& c) { return GuideCommit(c); }});
  router.Add("POST", "user/head", {true, nullptr, [this](RequestContext& c) { return ChangeHead(c); }});
  router.Add("POST", "user/name", {true, nullptr, [this](RequestContext& c) { return ChangeName(c); }});
  router.Add("POST", "knife/login_reward", {true, nullptr, [this](RequestContext& c) { return LoginReward(c); }});
}

// Numbers the days since the epoch, with the day boundary moved by dayOffsetHours. With an offset
// of 8, now = 57600 gives 57600 + 28800 = 86400, so day 1 begins at 16:00 UTC.
int64_t AccountService::BonusDay(int64_t now) const {
  const int64_t shifted = now + static_cast<int64_t>(config_.dayOffsetHours) * 3600;
  // Division in C++ rounds toward zero, so negative times are shifted first to round down: -1
  // becomes -86400 / 86400 = -1 and does not share day 0 with the first day after the epoch.
  return shifted >= 0 ? shifted / 86400 : (shifted - 86399) / 86400;
}

std::string AccountService::NewToken(Database& db, int64_t userId, int64_t now) const {
  return TokenStore::Issue(db, userId, now + config_.tokenLifetimeSeconds);
}

int64_t AccountService::CreateGuest(Database& db, const std::string& udid, const std::string& bundleId, int64_t now) {
  int64_t userId = 0;
  {
    // The default name contains the id, which exists only after the insert, so the row starts with
    // an empty name. Balances start at zero because the grant below goes through Wallet and so
    // gets a ledger row.
    auto q = db.Prepare("INSERT INTO users(created_at, name, chips, money_cents) VALUES(?1, '', 0, 0) RETURNING id");
    q->Bind(1, now);
    userId = q->RunReturningId();
  }
  {
    auto q = db.Prepare("UPDATE users SET name = ?2 WHERE id = ?1");
    q->Bind(1, userId).Bind(2, config_.namePrefix + std::to_string(userId)).Run();
  }
  {
    // If the device and bundle pair already has a row, it is pointed at the new user; a pair leads
    // to one user at a time.
    auto q = db.Prepare(
        "INSERT INTO guest_devices(udid, bundle_id, user_id) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(udid, bundle_id) DO UPDATE SET user_id = excluded.user_id");
    q->Bind(1, udid).Bind(2, bundleId).Bind(3, userId).Run();
  }
  // When both configured grants are 0, Credit does nothing and no ledger row is written.
  Wallet::Credit(db, userId, config_.newGuestChips, config_.newGuestMoneyCents, "new_guest_grant", "", now);
  if (!config_.welcomeTitle.empty()) {
    MessageService::Post(db, userId, config_.welcomeTitle, config_.welcomeContent, now);
  }
  return userId;
}

// Reads the user row afresh, so callers must finish their updates first for the reply to show
// them. An id without a row throws, as callers pass only ids they have just found or created.
AccountService::Json AccountService::LoginRecord(Database& db, int64_t userId, const std::string& token,
                                                 int64_t now) const {
  auto q = db.Prepare(
      "SELECT created_at, COALESCE(email, ''), head_index, name, show_guide, chips, money_cents, bonus_day "
      "FROM users WHERE id = ?1");
  q->Bind(1, userId);
  if (!q->Step()) throw DatabaseError("login record of an unknown user");
  Json j;
  j["user_id"] = userId;
  j["authorization"] = token;
  j["country"] = config_.country;
  j["country_code"] = config_.countryCode;
  j["date"] = q->Int(0);
  j["email"] = q->Text(1);
  j["head_index"] = q->Int(2);
  j["name"] = q->Text(3);
  j["show_guide"] = q->Int(4);
  j["balance"] = Wallet::ToJson(Balance{q->Int(5), q->Int(6)});
  // The claim is derived, not stored as a flag: bonus_day holds the day of the last claim, so the
  // value falls back to 0 by itself when BonusDay moves on.
  j["login_reward_claimed"] = q->Int(7) == BonusDay(now) ? 1 : 0;
  return j;
}

void AccountService::RecordLoginDetails(RequestContext& ctx, int64_t userId) {
  Database& db = ctx.Db();
  {
    // These columns hold the latest log-in only; each log-in overwrites them.
    auto q = db.Prepare(
        "UPDATE users SET language = ?2, timezone = ?3, device_info = ?4 WHERE id = ?1");
    q->Bind(1, userId)
        .Bind(2, ctx.OptionalText("language", 64))
        .Bind(3, ctx.OptionalText("timezone", 64))
        .Bind(4, ctx.OptionalText("device_info", 1024))
        .Run();
  }
  if (ctx.Has("upgrade_info")) {
    // The device's own balances from before it had an account: kept for support, never paid out.
    const std::string report = ctx.Text("upgrade_info", 1024);
    auto q = db.Prepare("INSERT INTO upgrade_reports(user_id, udid, report, created_at) VALUES(?1, ?2, ?3, ?4)");
    q->Bind(1, userId).Bind(2, ctx.Text("udid", 128)).Bind(3, report).Bind(4, ctx.Now()).Run();
  }
}

AccountService::Json AccountService::GuestLogin(RequestContext& ctx) {
  Database& db = ctx.Db();
  const std::string udid = ctx.Text("udid", 128);
  const std::string bundle = ctx.Text("bundle_id", 128);
  // 0 stands for "no user found" and leads to CreateGuest below.
  int64_t userId = 0;
  {
    auto q = db.Prepare("SELECT user_id FROM guest_devices WHERE udid = ?1 AND bundle_id = ?2");
    q->Bind(1, udid).Bind(2, bundle);
    if (q->Step()) userId = q->Int(0);
  }
  if (userId == 0) userId = CreateGuest(db, udid, bundle, ctx.Now());
  RecordLoginDetails(ctx, userId);
  // The token is issued only after the user surely exists; each guest log-in adds a new one and
  // leaves earlier tokens in place.
  return LoginRecord(db, userId, NewToken(db, userId, ctx.Now()), ctx.Now());
}

std::string AccountService::NormalisedEmail(const RequestContext& ctx) const {
  std::string email = ctx.Text("email", 254);
  if (!TextCheck::IsEmail(email)) throw ApiError(ApiCode::kBadParameter, "not an e-mail address");
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(email.begin(), email.end(), email.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return email;
}

const std::string& AccountService::UnknownAccountHash() {
  // A hash of random bytes under the current limits: nothing verifies against it.
  std::call_once(unknownHashOnce_, [this] { unknownHash_ = hasher_.Hash(Crypto::RandomHex(32)); });
  return unknownHash_;
}

// Checks the credentials before AccountLogin runs and passes on only the user id. Both ways to
// fail give the same error.
void AccountService::PrepareAccountLogin(RequestContext& ctx) {
  const std::string email = NormalisedEmail(ctx);
  const std::string digest = ctx.Text("password", 128);
  int64_t userId = 0;
  std::string stored;
  {
    // The block ends the statement and the reader before the slow hashing starts, so neither is
    // held during it.
    Database::Reader reader = ctx.Db().Read();
    auto q = reader->Prepare("SELECT id, COALESCE(password_hash, '') FROM users WHERE email = ?1");
    q->Bind(1, email);
    if (q->Step()) {
      userId = q->Int(0);
      stored = q->Text(1);
    }
  }
  // An unknown e-mail costs the same hashing as a wrong password, so the time taken does not
  // tell which e-mails have accounts.
  const bool known = userId != 0 && !stored.empty();
  const bool match = PasswordHasher::Verify(known ? stored : UnknownAccountHash(), digest);
  if (!known || !match) {
    throw ApiError(ApiCode::kWrongCredentials, "wrong e-mail or password");
  }
  ctx.Scratch()["user_id"] = userId;
}

AccountService::Json AccountService::AccountLogin(RequestContext& ctx) {
  // Present only because PrepareAccountLogin ran and accepted the password; the handler does not
  // check it again.
  const int64_t userId = ctx.Scratch()["user_id"].get<int64_t>();
  RecordLoginDetails(ctx, userId);
  return LoginRecord(ctx.Db(), userId, NewToken(ctx.Db(), userId, ctx.Now()), ctx.Now());
}

AccountService::Json AccountService::AutoLogin(RequestContext& ctx) {
  // The token proves the session; the e-mail it was stored with must still be this account's.
  if (ctx.Has("email") && !ctx.Params().at("email").empty()) {
    const std::string email = NormalisedEmail(ctx);
    auto q = ctx.Db().Prepare("SELECT COALESCE(email, '') FROM users WHERE id = ?1");
    q->Bind(1, ctx.UserId());
    if (!q->Step() || q->Text(0) != email) throw ApiError(ApiCode::kInvalidToken, "token does not belong to this account");
  }
  RecordLoginDetails(ctx, ctx.UserId());
  // The client keeps its token; only the expiry moves, and Extend never moves it back.
  TokenStore::Extend(ctx.Db(), ctx.Token(), ctx.Now() + config_.tokenLifetimeSeconds);
  return LoginRecord(ctx.Db(), ctx.UserId(), ctx.Token(), ctx.Now());
}

// Same as AutoLogin without the e-mail comparison: the token alone identifies the user.
AccountService::Json AccountService::PassDayLogin(RequestContext& ctx) {
  RecordLoginDetails(ctx, ctx.UserId());
  TokenStore::Extend(ctx.Db(), ctx.Token(), ctx.Now() + config_.tokenLifetimeSeconds);
  return LoginRecord(ctx.Db(), ctx.UserId(), ctx.Token(), ctx.Now());
}

void AccountService::PrepareBindEmail(RequestContext& ctx) {
  // Called for its check alone: a malformed address is refused before any time goes into hashing.
  // BindEmail works out the address again.
  NormalisedEmail(ctx);
  const std::string digest = ctx.Text("password", 128);
  ctx.Scratch()["hash"] = hasher_.Hash(digest);
}

AccountService::Json AccountService::BindEmail(RequestContext& ctx) {
  Database& db = ctx.Db();
  const std::string email = NormalisedEmail(ctx);
  std::string current;
  {
    auto q = db.Prepare("SELECT COALESCE(email, '') FROM users WHERE id = ?1");
    q->Bind(1, ctx.UserId());
    if (q->Step()) current = q->Text(0);
  }
  // Binding the same address again passes and replaces the password hash below; a different
  // address is refused.
  if (!current.empty() && current != email) throw ApiError(ApiCode::kAlreadyBound, "this account already has an e-mail");
  {
    // The user's own row is left out, or repeating a bind would be refused as a used address.
    auto q = db.Prepare("SELECT id FROM users WHERE email = ?1 AND id <> ?2");
    q->Bind(1, email).Bind(2, ctx.UserId());
    if (q->Step()) throw ApiError(ApiCode::kEmailUsed, "email has been used");
  }
  {
    auto q = db.Prepare("UPDATE users SET email = ?2, password_hash = ?3 WHERE id = ?1");
    q->Bind(1, ctx.UserId()).Bind(2, email).Bind(3, ctx.Scratch()["hash"].get<std::string>()).Run();
  }
  {
    // A bound account is reached with its credentials; the bare device id no longer opens it.
    auto q = db.Prepare("DELETE FROM guest_devices WHERE user_id = ?1");
    // After this, a guest log-in from the same device finds no row and creates a new user.
    q->Bind(1, ctx.UserId()).Run();
  }
  return LoginRecord(db, ctx.UserId(), ctx.Token(), ctx.Now());
}

AccountService::Json AccountService::GuideCommit(RequestContext& ctx) {
  auto q = ctx.Db().Prepare("UPDATE users SET show_guide = 0 WHERE id = ?1");
  q->Bind(1, ctx.UserId()).Run();
  return Json{{"show_guide", 0}};
}

AccountService::Json AccountService::ChangeHead(RequestContext& ctx) {
  // Head indexes count from 0, so with headCount = 10 the last one accepted is 9.
  const int64_t index = ctx.Int("index", 0, config_.headCount - 1);
  auto q = ctx.Db().Prepare("UPDATE users SET head_index = ?2 WHERE id = ?1");
  q->Bind(1, ctx.UserId()).Bind(2, index).Run();
  return Json{{"head_index", index}};
}

AccountService::Json AccountService::ChangeName(RequestContext& ctx) {
  // The limit here is four times the name length because a UTF-8 character takes up to four bytes;
  // the real limit, in code points, is checked after trimming.
  std::string name = ctx.Text("name", config_.maxNameLength * 4);
  const size_t first = name.find_first_not_of(' ');
  const size_t last = name.find_last_not_of(' ');
  // A name of spaces only has no first position and becomes empty, which the next check refuses. "
  // Al  " has first = 2 and last = 3, so substr(2, 2) gives "Al". Spaces inside the name stay.
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (name.empty() || TextCheck::CodePoints(name) > config_.maxNameLength || TextCheck::HasControlCharacters(name)) {
    throw ApiError(ApiCode::kBadParameter, "name must be 1.." + std::to_string(config_.maxNameLength) +
                                               " printable characters");
  }
  auto q = ctx.Db().Prepare("UPDATE users SET name = ?2 WHERE id = ?1");
  q->Bind(1, ctx.UserId()).Bind(2, name).Run();
  return Json{{"name", name}};
}

AccountService::Json AccountService::LoginReward(RequestContext& ctx) {
  Database& db = ctx.Db();
  const int64_t today = BonusDay(ctx.Now());
  // The condition makes check and claim one statement, so of two requests on the same day only one
  // changes the row.
  auto q = db.Prepare("UPDATE users SET bonus_day = ?2 WHERE id = ?1 AND bonus_day <> ?2");
  q->Bind(1, ctx.UserId()).Bind(2, today).Run();
  // Must directly follow the update, since it asks how many rows that changed.
  if (db.Changes() != 1) throw ApiError(ApiCode::kLoginBonusClaimed, "login bonus already claimed today");
  // The day number is the ledger reference, which ties each bonus to the day it was claimed for.
  Wallet::Credit(db, ctx.UserId(), config_.loginBonusChips, 0, "login_bonus", std::to_string(today), ctx.Now());
  return Wallet::ToJson(Wallet::Get(db, ctx.UserId()));
}

}  // namespace bd::server
