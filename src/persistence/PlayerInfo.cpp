/*
 * Each player value is mapped to a fixed key in one of two stores. Ordinary progress, scores and
 * the user name go straight to the plain preferences, and star flags go there through
 * LocalDataTool. Credentials, card fields and the charge secret pass through GetSecure, SetSecure
 * and DeleteSecure, which also deal with copies still lying in the plain store. Those three need
 * the secure storage to be open: without it reads give an empty text and writes are dropped, both
 * with an error in the log. Key texts are the saved format, so renaming one loses the stored
 * value.
 */
#include "persistence/PlayerInfo.h"

#include <charconv>

#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "game/GameTools.h"
#include "persistence/LocalDataTool.h"
#include "util/GameLog.h"

namespace bd {

using engine::PlayerPrefs;
using engine::SecureStorage;

namespace {

// An entry stored as an empty text is treated like a missing one, which is why the placeholder is
// applied after the read and not passed as the store's default.
std::string TextOr(const std::string& key, const char* placeholder) {
  std::string v = PlayerPrefs::GetString(key, "");
  return v.empty() ? placeholder : v;
}

// Key("HitStarTag_", 7) gives "HitStarTag_7"; where the result goes on to LocalDataTool::SetBool,
// the final store key is "HitStarTag_7Bool".
std::string Key(const char* prefix, int64_t n) { return prefix + std::to_string(n); }

}  // namespace

// --- secure entries ------------------------------------------------------------------------------

std::string PlayerInfo::GetSecure(const std::string& key) {
  // The current storage is asked for at each call and not held, so an access made before it opens
  // does not affect later ones.
  SecureStorage* secure = SecureStorage::Current();
  if (!secure) {
    // Log lines in these helpers carry the key name only; the value must never be added to them.
    GameLog::Error(">>>>> secure storage is not open, cannot read " + key);
    return "";
  }
  // The secure entry wins when both stores hold the key, and the plain copy is then neither read
  // nor removed here; SetSecure and DeleteSecure do remove it.
  if (auto v = secure->GetString(key)) return *v;
  // Checking for the key first keeps a read of a secret that was never saved from creating an
  // empty secure entry.
  if (!PlayerPrefs::HasKey(key)) return "";
  // Kept in the clear by an earlier version: into the secure storage first, then scrubbed from
  // the plain store, so a crash in between loses nothing.
  std::string legacy = PlayerPrefs::GetString(key, "");
  secure->SetString(key, legacy);
  PlayerPrefs::DeleteKeySecurely(key);
  GameLog::Log(">>>>> moved " + key + " into secure storage");
  // The caller gets the moved value at once, and the next read is answered by the secure storage.
  return legacy;
}

void PlayerInfo::SetSecure(const std::string& key, const std::string& value) {
  SecureStorage* secure = SecureStorage::Current();
  if (!secure) {
    // Never fall back to the plain store with a secret.
    GameLog::Error(">>>>> secure storage is not open, " + key + " not saved");
    // The new value is dropped, and a copy already in the plain store stays as it was, so a later
    // GetSecure can still move it.
    return;
  }
  // The secure write comes before the plain copy is scrubbed, so at no point is the key absent
  // from both stores.
  secure->SetString(key, value);
  // A copy left in the clear by an earlier version would otherwise stay on disk for good.
  if (PlayerPrefs::HasKey(key)) PlayerPrefs::DeleteKeySecurely(key);
}

// Both stores have to be cleared: a plain copy left behind would be moved back into the secure
// storage by the next GetSecure, and the deleted secret would return.
void PlayerInfo::DeleteSecure(const std::string& key) {
  // Scrubbing rewrites the file: only for a key that is there.
  if (SecureStorage* secure = SecureStorage::Current(); secure && secure->HasKey(key)) secure->DeleteKeySecurely(key);
  // This runs even when the secure storage is not open, so the plain copy goes in any case.
  if (PlayerPrefs::HasKey(key)) PlayerPrefs::DeleteKeySecurely(key);
}

// --- balances and progress ---------------------------------------------------------------------

int PlayerInfo::PlayerGold() { return PlayerPrefs::GetInt("Player_Gold", 0); }
void PlayerInfo::SetPlayerGold(int Gold) { PlayerPrefs::SetInt("Player_Gold", Gold); }
float PlayerInfo::PlayerMoney() { return PlayerPrefs::GetFloat("Player_Money", 0.0f); }
void PlayerInfo::SetPlayerMoney(float money) { PlayerPrefs::SetFloat("Player_Money", money); }
int PlayerInfo::PlayerLevel() { return PlayerPrefs::GetInt("Player_Level", 1); }
void PlayerInfo::SetPlayerLevel(int Level) { PlayerPrefs::SetInt("Player_Level", Level); }
int PlayerInfo::PlayerWheelTimes() { return PlayerPrefs::GetInt("Player_WheelTimes", 0); }
// The key is spelled without the method's extra "e" and must stay equal to the one
// PlayerWheelTimes reads.
void PlayerInfo::SetPlayerWheeelTimes(int times) { PlayerPrefs::SetInt("Player_WheelTimes", times); }

std::string PlayerInfo::AFID() { return TextOr("Player_afid", "af_id"); }
int PlayerInfo::UserScore() { return PlayerPrefs::GetInt("Player_UserScore", 0); }
std::string PlayerInfo::UserScoreTime() { return TextOr("Player_UserScoreTime", "0"); }

// --- login days --------------------------------------------------------------------------------

std::string PlayerInfo::UserLastLoginTime() { return TextOr("Player_LastLoginTime", "0"); }
// The day count lives under "Player_LoginTimes"; getter and setter must keep that text, although
// the methods speak of days.
int PlayerInfo::UserLoginDays() { return PlayerPrefs::GetInt("Player_LoginTimes", 0); }
void PlayerInfo::SetUserLoginDays(int days) { PlayerPrefs::SetInt("Player_LoginTimes", days); }

// Three outcomes: a stored "0" starts the count at 1, a later day or a damaged entry adds 1, and a
// second start on the same day leaves the count alone. With a count of 4, two starts on the next
// day give 5 and then 5 again.
void PlayerInfo::SetUserLastLoginTime() {
  // The clock is read once, so the moment compared with the last login is also the one stored.
  const int64_t now = GameTools::GetTimeStamp(true);
  const std::string stored = UserLastLoginTime();
  int64_t last = 0;
  // std::from_chars reports bad input through its result and does not throw, so a damaged entry
  // cannot stop the start.
  auto r = std::from_chars(stored.data(), stored.data() + stored.size(), last);
  // The whole text must be consumed: "123x" parses as 123 without an error code but stops at the
  // "x", and so counts as unreadable.
  const bool readable = r.ec == std::errc() && r.ptr == stored.data() + stored.size();
  // Zero stands for "no login yet", because UserLastLoginTime returns "0" when nothing is stored.
  // It must be caught before the day comparison, which would measure from time 0.
  if (readable && last == 0) {
    SetUserLoginDays(1);
  } else if (!readable || GameTools::GetTimesDtDays(last, now) > 0) {
    // Only the decimal form is ever written; a damaged entry counts this start as a new day
    // rather than throwing the count away.
    SetUserLoginDays(UserLoginDays() + 1);
  }
  // Written on every path and only after the old value was used. It also replaces a damaged entry,
  // so the next start can compare days again.
  PlayerPrefs::SetString("Player_LastLoginTime", std::to_string(now));
}

// --- day counter -------------------------------------------------------------------------------

int PlayerInfo::GetCurrentDayVideoTimes() {
  // The day's start is part of the key, so no reset is needed: a new day looks up a key not yet
  // written and gets 0, while the old day's entry stays in the store.
  return PlayerPrefs::GetInt(Key("DayVideoTimes_", GameTools::GetTimeStampStart()), 0);
}

void PlayerInfo::AddCurrentDayVideoTimes() {
  // One key for read and write, so a midnight between the two cannot split the count.
  const std::string key = Key("DayVideoTimes_", GameTools::GetTimeStampStart());
  PlayerPrefs::SetInt(key, PlayerPrefs::GetInt(key, 0) + 1);
}

// --- stars -------------------------------------------------------------------------------------

void PlayerInfo::SetSpawnStarTagByIndex(int index) { LocalDataTool::SetBool(Key("SpawnStarTag_", index), true); }
bool PlayerInfo::GetSpawnStarTagByIndex(int index) { return LocalDataTool::GetBool(Key("SpawnStarTag_", index)); }
void PlayerInfo::SetHitStarTagByIndex(int index) { LocalDataTool::SetBool(Key("HitStarTag_", index), true); }
bool PlayerInfo::GetHitStarTagByIndex(int index) { return LocalDataTool::GetBool(Key("HitStarTag_", index)); }
// The default of 2 applies per level, so a level with a stored plan of 0 still reads as 0.
int PlayerInfo::GetStarNumsByLevel(int level) { return PlayerPrefs::GetInt(Key("LevelStarConfig_", level), 2); }
int PlayerInfo::GetNowStarNumByLevel(int level) { return PlayerPrefs::GetInt(Key("LevelNowStarNum_", level), 0); }

void PlayerInfo::AddStarNumByLevel(int level) {
  const std::string key = Key("LevelNowStarNum_", level);
  // The first star of a level creates its entry with 1; after that each call adds 1. The planned
  // number from GetStarNumsByLevel is not checked here, so no upper limit is applied.
  PlayerPrefs::SetInt(key, PlayerPrefs::HasKey(key) ? PlayerPrefs::GetInt(key, 0) + 1 : 1);
}

// --- credentials -------------------------------------------------------------------------------

std::string PlayerInfo::PlayerAuth() { return GetSecure("PlayerAuth"); }
void PlayerInfo::SetPlayerAuth(const std::string& v) { SetSecure("PlayerAuth", v); }
// Unlike the authorization and the password digest, the user name is kept in the plain store.
std::string PlayerInfo::PlayerUserName() { return PlayerPrefs::GetString("PlayerUserName", ""); }
void PlayerInfo::SetPlayerUserName(const std::string& v) { PlayerPrefs::SetString("PlayerUserName", v); }
std::string PlayerInfo::PlayerPassword() { return GetSecure("PlayerPassword"); }
void PlayerInfo::SetPlayerPassword(const std::string& v) { SetSecure("PlayerPassword", v); }

// --- score components --------------------------------------------------------------------------

int PlayerInfo::CurrentKnifeScore() { return PlayerPrefs::GetInt("CurrentKnifeScore", 0); }
// Each score component is saved on its own and overwritten, not added to, so callers pass the full
// new value.
void PlayerInfo::SetCurrentKnifeScore(int v) { PlayerPrefs::SetInt("CurrentKnifeScore", v); }
int PlayerInfo::CurrentLivesScore() { return PlayerPrefs::GetInt("CurrentLivesScore", 0); }
void PlayerInfo::SetCurrentLivesScore(int v) { PlayerPrefs::SetInt("CurrentLivesScore", v); }
int PlayerInfo::CurrentComboScore() { return PlayerPrefs::GetInt("CurrentComboScore", 0); }
void PlayerInfo::SetCurrentComboScore(int v) { PlayerPrefs::SetInt("CurrentComboScore", v); }
int PlayerInfo::CurrentTimeScore() { return PlayerPrefs::GetInt("CurrentTimeScore", 0); }
void PlayerInfo::SetCurrentTimeScore(int v) { PlayerPrefs::SetInt("CurrentTimeScore", v); }
int PlayerInfo::CurrentLevelScore() { return PlayerPrefs::GetInt("CurrentLevelScore", 0); }
void PlayerInfo::SetCurrentLevelScore(int v) { PlayerPrefs::SetInt("CurrentLevelScore", v); }

// --- card fields and charge secret -------------------------------------------------------------

std::string PlayerInfo::CreditCardNumber() { return GetSecure("CreditCardNumber"); }
void PlayerInfo::SetCreditCardNumber(const std::string& v) { SetSecure("CreditCardNumber", v); }
std::string PlayerInfo::CreditCardExpiration() { return GetSecure("CreditCardExpiration"); }
void PlayerInfo::SetCreditCardExpiration(const std::string& v) { SetSecure("CreditCardExpiration", v); }
std::string PlayerInfo::CreditCardPostalCode() { return GetSecure("CreditCardPostalCode"); }
void PlayerInfo::SetCreditCardPostalCode(const std::string& v) { SetSecure("CreditCardPostalCode", v); }
// Only the card number decides. Being a GetSecure read, it may move an old plain copy, and it
// answers false while the secure storage is not open.
bool PlayerInfo::HasSavedCard() { return !CreditCardNumber().empty(); }

void PlayerInfo::ForgetCreditCard() {
  // A new saved card field has to be added to this list, or it would outlive the card. The charge
  // client secret is not part of it.
  for (const char* key : {"CreditCardNumber", "CreditCardExpiration", "CreditCardPostalCode"}) DeleteSecure(key);
}

void PlayerInfo::DropStoredCardCode() { DeleteSecure("CreditCardCVC"); }

std::string PlayerInfo::ChargeClientSecret() { return GetSecure("ChargeClientSecret"); }
void PlayerInfo::SetChargeClientSecret(const std::string& v) { SetSecure("ChargeClientSecret", v); }

}  // namespace bd
