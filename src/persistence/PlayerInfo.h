#pragma once
#include <string>

namespace bd {

// The player record kept on the device: every value under a fixed key with a fixed default,
// read from and written to the store at every call (nothing is cached, so a value written by one
// screen is seen by every other at once).
//
// The secrets (authorization, password digest, card fields, charge client secret) live in the
// secure storage under the same key names and never in the plain store. A secret still found in
// the plain store (kept there by an earlier version of the app) is moved on its first read.
class PlayerInfo {
 public:
  // Balances mirrored from the game server (the server is the authority).
  static int PlayerGold();
  static void SetPlayerGold(int Gold);
  static float PlayerMoney();
  static void SetPlayerMoney(float money);

  static int PlayerLevel();  // 1 when never stored
  static void SetPlayerLevel(int Level);
  static int PlayerWheelTimes();
  static void SetPlayerWheeelTimes(int times);

  // The attribution id, "af_id" when nothing (or an empty text) is stored.
  static std::string AFID();

  // Rating prompt bookkeeping.
  static int UserScore();
  static std::string UserScoreTime();  // "0" when nothing (or an empty text) is stored

  // Login days: the number of UTC+8 calendar days on which the app was started.
  static std::string UserLastLoginTime();  // "0" when nothing (or an empty text) is stored
  // Records this start: counts a new calendar day once, then stores now as the last login.
  static void SetUserLastLoginTime();
  static int UserLoginDays();
  static void SetUserLoginDays(int days);

  // Video count of the current UTC+8 day; a new day starts a new counter at 0.
  static int GetCurrentDayVideoTimes();
  static void AddCurrentDayVideoTimes();

  // Star bookkeeping of the knife game, per stage and per level.
  static void SetSpawnStarTagByIndex(int index);
  static bool GetSpawnStarTagByIndex(int index);
  static void SetHitStarTagByIndex(int index);
  static bool GetHitStarTagByIndex(int index);
  static int GetStarNumsByLevel(int level);  // planned stars, 2 when none was planned
  static int GetNowStarNumByLevel(int level);
  static void AddStarNumByLevel(int level);

  // Credentials. PlayerAuth and PlayerPassword (an MD5 hex digest, never the password) are secure.
  static std::string PlayerAuth();
  static void SetPlayerAuth(const std::string& value);
  static std::string PlayerUserName();
  static void SetPlayerUserName(const std::string& value);
  static std::string PlayerPassword();
  static void SetPlayerPassword(const std::string& value);

  // Score components of the game in progress, read back by the result panel.
  static int CurrentKnifeScore();
  static void SetCurrentKnifeScore(int value);
  static int CurrentLivesScore();
  static void SetCurrentLivesScore(int value);
  static int CurrentComboScore();
  static void SetCurrentComboScore(int value);
  static int CurrentTimeScore();
  static void SetCurrentTimeScore(int value);
  static int CurrentLevelScore();
  static void SetCurrentLevelScore(int value);

  // Saved card fields of the deposit form and the client secret of the last card charge (secure).
  // The card's verification code is never kept, sealed or not: the player types it each time.
  static std::string CreditCardNumber();
  static void SetCreditCardNumber(const std::string& value);
  static std::string CreditCardExpiration();
  static void SetCreditCardExpiration(const std::string& value);
  static std::string CreditCardPostalCode();
  static void SetCreditCardPostalCode(const std::string& value);
  static bool HasSavedCard();
  // Forgets the saved card, scrubbed from disk.
  static void ForgetCreditCard();
  // Scrubs a verification code that an earlier version kept.
  static void DropStoredCardCode();
  static std::string ChargeClientSecret();
  static void SetChargeClientSecret(const std::string& value);

 private:
  static std::string GetSecure(const std::string& key);
  static void SetSecure(const std::string& key, const std::string& value);
  static void DeleteSecure(const std::string& key);
};

}  // namespace bd
