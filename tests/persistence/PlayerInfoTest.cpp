/*
 * Drives the static accessors of PlayerInfo against real stores that live in a temporary folder.
 * The tests go through an accessor on one side and straight to the plain store, the typed store or
 * secure storage on the other, so the literal keys and text formats here pin down what is on disk.
 * Ordinary values are expected under their keys in the plain store with no cached copy, while
 * secrets must live in secure storage and leave no clear copy behind. GoogleTest builds a new
 * fixture for each test, so nothing written in one test reaches the next.
 */
#include "persistence/PlayerInfo.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/platform/PreferenceStore.h"
#include "game/GameTools.h"
#include "persistence/LocalDataTool.h"
#include "persistence/TestStores.h"

namespace bd {
namespace {

using engine::PlayerPrefs;

// The member opens both stores and makes them current before a test body runs. Its destructor
// clears the current pointers and deletes the folder, so accessors work only while the fixture
// lives.
class PlayerInfoTest : public ::testing::Test {
 protected:
  testing::TestStores stores;
};

TEST_F(PlayerInfoTest, FreshInstallReadsTheDefaults) {
  EXPECT_EQ(PlayerInfo::PlayerGold(), 0);
  EXPECT_EQ(PlayerInfo::PlayerMoney(), 0.0f);
  EXPECT_EQ(PlayerInfo::PlayerLevel(), 1);
  EXPECT_EQ(PlayerInfo::PlayerWheelTimes(), 0);
  EXPECT_EQ(PlayerInfo::AFID(), "af_id");
  EXPECT_EQ(PlayerInfo::UserScore(), 0);
  EXPECT_EQ(PlayerInfo::UserScoreTime(), "0");
  EXPECT_EQ(PlayerInfo::UserLastLoginTime(), "0");
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 0);
  EXPECT_EQ(PlayerInfo::GetCurrentDayVideoTimes(), 0);
  // Per-index entries need no setup: an index never written reads as untagged, with a plan of 2
  // stars and 0 stars collected so far.
  for (int i : {0, 1, 5, 99}) {
    EXPECT_FALSE(PlayerInfo::GetSpawnStarTagByIndex(i));
    EXPECT_FALSE(PlayerInfo::GetHitStarTagByIndex(i));
    EXPECT_EQ(PlayerInfo::GetStarNumsByLevel(i), 2);
    EXPECT_EQ(PlayerInfo::GetNowStarNumByLevel(i), 0);
  }
  EXPECT_EQ(PlayerInfo::PlayerAuth(), "");
  EXPECT_EQ(PlayerInfo::PlayerUserName(), "");
  EXPECT_EQ(PlayerInfo::PlayerPassword(), "");
  EXPECT_EQ(PlayerInfo::CurrentKnifeScore(), 0);
  EXPECT_EQ(PlayerInfo::CurrentLivesScore(), 0);
  EXPECT_EQ(PlayerInfo::CurrentComboScore(), 0);
  EXPECT_EQ(PlayerInfo::CurrentTimeScore(), 0);
  EXPECT_EQ(PlayerInfo::CurrentLevelScore(), 0);
  EXPECT_EQ(PlayerInfo::CreditCardNumber(), "");
  EXPECT_EQ(PlayerInfo::CreditCardExpiration(), "");
  EXPECT_EQ(PlayerInfo::CreditCardPostalCode(), "");
  EXPECT_EQ(PlayerInfo::ChargeClientSecret(), "");
}

// One row ties a plain-store key to the getter and setter that must use it, so a single loop can
// check them all.
struct IntEntry {
  const char* key;
  std::function<int()> get;
  std::function<void(int)> set;
};

TEST_F(PlayerInfoTest, IntegerEntriesLiveUnderTheirKeysWithoutCaching) {
  const IntEntry entries[] = {
      {"Player_Gold", PlayerInfo::PlayerGold, PlayerInfo::SetPlayerGold},
      {"Player_Level", PlayerInfo::PlayerLevel, PlayerInfo::SetPlayerLevel},
      {"Player_WheelTimes", PlayerInfo::PlayerWheelTimes, PlayerInfo::SetPlayerWheeelTimes},
      {"Player_LoginTimes", PlayerInfo::UserLoginDays, PlayerInfo::SetUserLoginDays},
      {"CurrentKnifeScore", PlayerInfo::CurrentKnifeScore, PlayerInfo::SetCurrentKnifeScore},
      {"CurrentLivesScore", PlayerInfo::CurrentLivesScore, PlayerInfo::SetCurrentLivesScore},
      {"CurrentComboScore", PlayerInfo::CurrentComboScore, PlayerInfo::SetCurrentComboScore},
      {"CurrentTimeScore", PlayerInfo::CurrentTimeScore, PlayerInfo::SetCurrentTimeScore},
      {"CurrentLevelScore", PlayerInfo::CurrentLevelScore, PlayerInfo::SetCurrentLevelScore},
  };
  // The value grows by one per row, from 11 for Player_Gold to 19 for CurrentLevelScore. A setter
  // writing under another row's key would therefore leave a wrong number or the -1 default under
  // its own.
  int value = 11;
  for (const IntEntry& e : entries) {
    e.set(value);
    EXPECT_EQ(PlayerPrefs::GetInt(e.key, -1), value) << e.key;
    // Another writer of the same key is seen at once.
    PlayerPrefs::SetInt(e.key, value + 1000);
    // The first row reads 1011 here, not the 11 it was set to. A getter that remembered its last
    // set value would fail.
    EXPECT_EQ(e.get(), value + 1000) << e.key;
    ++value;
  }
  // The score is only read here, so it stays out of the table. A negative value must come through
  // unclamped.
  PlayerPrefs::SetInt("Player_UserScore", -1);
  EXPECT_EQ(PlayerInfo::UserScore(), -1);
}

TEST_F(PlayerInfoTest, MoneyIsAThirtyTwoBitFloat) {
  PlayerInfo::SetPlayerMoney(10.1f);
  EXPECT_EQ(PlayerPrefs::GetFloat("Player_Money", 0), 10.1f);
  EXPECT_EQ(PlayerInfo::PlayerMoney(), 10.1f);
  // The nearest float to 10.1 is about 10.1000004, so widening it to double does not give the
  // double 10.1. Exact comparisons have to use the float literal, as the lines above do.
  EXPECT_NE(static_cast<double>(PlayerInfo::PlayerMoney()), 10.1);
}

TEST_F(PlayerInfoTest, PlaceholderTextsTreatEmptyLikeMissing) {
  // An empty string counts as present in the store, so the store's own default would not apply.
  // The getter has to replace it with the placeholder itself.
  PlayerPrefs::SetString("Player_afid", "");
  EXPECT_EQ(PlayerInfo::AFID(), "af_id");
  PlayerPrefs::SetString("Player_afid", "1700000000-123");
  EXPECT_EQ(PlayerInfo::AFID(), "1700000000-123");
  PlayerPrefs::SetString("Player_UserScoreTime", "");
  EXPECT_EQ(PlayerInfo::UserScoreTime(), "0");
  PlayerPrefs::SetString("Player_UserScoreTime", "1700000000");
  EXPECT_EQ(PlayerInfo::UserScoreTime(), "1700000000");
  PlayerPrefs::SetString("Player_LastLoginTime", "");
  EXPECT_EQ(PlayerInfo::UserLastLoginTime(), "0");
  // The plain user name has no placeholder.
  PlayerInfo::SetPlayerUserName("a@b.c");
  EXPECT_EQ(PlayerPrefs::GetString("PlayerUserName", ""), "a@b.c");
  PlayerInfo::SetPlayerUserName("");
  EXPECT_EQ(PlayerInfo::PlayerUserName(), "");
}

TEST_F(PlayerInfoTest, LoginDaysCountCalendarDaysAtUtcPlus8) {
  // The call takes no argument: it compares the stored stamp with the current day, updates the day
  // count and then stores the present time. With nothing stored, the count becomes 1.
  PlayerInfo::SetUserLastLoginTime();
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 1);
  // The stamp is kept as decimal text in whole seconds. The tolerance of 2 covers the clock moving
  // on between the call and this check.
  int64_t stored = std::stoll(PlayerInfo::UserLastLoginTime());
  EXPECT_NEAR(static_cast<double>(stored), static_cast<double>(GameTools::GetTimeStamp(true)), 2.0);

  // A second start on the same UTC+8 day (its very first second) leaves the count.
  const int64_t todayStart = GameTools::GetTimeStampStart();
  // Overwriting the stamp stands in for an earlier start, so the test needs no fake clock.
  PlayerPrefs::SetString("Player_LastLoginTime", std::to_string(todayStart));
  PlayerInfo::SetUserLastLoginTime();
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 1);

  // The last second of the day before counts one more day.
  PlayerPrefs::SetString("Player_LastLoginTime", std::to_string(todayStart - 1));
  // One second before the day's start already belongs to the previous day, so the count goes from
  // 1 to 2 although far less than 24 hours may have passed.
  PlayerInfo::SetUserLastLoginTime();
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 2);

  // However many days have passed, one start adds one.
  PlayerPrefs::SetString("Player_LastLoginTime", std::to_string(todayStart - 40 * 86400));
  PlayerInfo::SetUserLastLoginTime();
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 3);
  // The call before this one refreshed the stamp to now, so a repeat falls on the same day and the
  // count stays at 3. Without that refresh it would reach 4.
  PlayerInfo::SetUserLastLoginTime();
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 3);
}

TEST_F(PlayerInfoTest, LoginDaysStartOverOnlyWhenNoStartWasRecorded) {
  // A recorded start with no day count yet counts from 0.
  PlayerPrefs::SetString("Player_LastLoginTime", std::to_string(GameTools::GetTimeStampStart() - 86400));
  PlayerInfo::SetUserLastLoginTime();
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 1);
  // A damaged entry keeps the count and counts this start.
  PlayerInfo::SetUserLoginDays(7);
  // This text has no number to parse. The call must neither throw nor treat it as a first start,
  // so 7 becomes 8 and the stamp is replaced by a valid one.
  PlayerPrefs::SetString("Player_LastLoginTime", "garbage");
  PlayerInfo::SetUserLastLoginTime();
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 8);
  EXPECT_NE(PlayerInfo::UserLastLoginTime(), "garbage");
  // "0" is the never-started mark: the count restarts at 1.
  PlayerPrefs::SetString("Player_LastLoginTime", "0");
  PlayerInfo::SetUserLastLoginTime();
  EXPECT_EQ(PlayerInfo::UserLoginDays(), 1);
}

TEST_F(PlayerInfoTest, VideoCounterIsKeyedByTheStartOfTheCurrentDay) {
  const std::string key = "DayVideoTimes_" + std::to_string(GameTools::GetTimeStampStart());
  // Yesterday's counter sits under its own key, 86400 seconds lower. Its 9 must not show up in
  // today's count, which is how the counter resets without any cleanup.
  PlayerPrefs::SetInt("DayVideoTimes_" + std::to_string(GameTools::GetTimeStampStart() - 86400), 9);
  EXPECT_EQ(PlayerInfo::GetCurrentDayVideoTimes(), 0);
  PlayerInfo::AddCurrentDayVideoTimes();
  PlayerInfo::AddCurrentDayVideoTimes();
  EXPECT_EQ(PlayerPrefs::GetInt(key, -1), 2);
  EXPECT_EQ(PlayerInfo::GetCurrentDayVideoTimes(), 2);
}

TEST_F(PlayerInfoTest, StarTagsAreTypedBoolsPerStage) {
  PlayerInfo::SetSpawnStarTagByIndex(3);
  PlayerInfo::SetHitStarTagByIndex(4);
  // The typed store adds the type suffix to the name and keeps a bool as the text "True", so the
  // raw key for stage 3 ends in "_3Bool".
  EXPECT_EQ(PlayerPrefs::GetString("SpawnStarTag_3Bool", ""), "True");
  EXPECT_EQ(PlayerPrefs::GetString("HitStarTag_4Bool", ""), "True");
  EXPECT_TRUE(PlayerInfo::GetSpawnStarTagByIndex(3));
  // Each tag was set for a different stage, so reading the other stage shows that the two families
  // share no entries.
  EXPECT_FALSE(PlayerInfo::GetSpawnStarTagByIndex(4));
  EXPECT_TRUE(PlayerInfo::GetHitStarTagByIndex(4));
  EXPECT_FALSE(PlayerInfo::GetHitStarTagByIndex(3));
  // Written by the typed store elsewhere, read here.
  LocalDataTool::SetBool("HitStarTag_7", true);
  EXPECT_TRUE(PlayerInfo::GetHitStarTagByIndex(7));
}

TEST_F(PlayerInfoTest, StarCountsPerLevel) {
  PlayerInfo::AddStarNumByLevel(4);
  PlayerInfo::AddStarNumByLevel(4);
  EXPECT_EQ(PlayerPrefs::GetInt("LevelNowStarNum_4", -1), 2);
  EXPECT_EQ(PlayerInfo::GetNowStarNumByLevel(4), 2);
  EXPECT_EQ(PlayerInfo::GetNowStarNumByLevel(5), 0);
  // A stored 0 is a present entry: the next add makes it 1.
  PlayerPrefs::SetInt("LevelNowStarNum_6", 0);
  PlayerInfo::AddStarNumByLevel(6);
  EXPECT_EQ(PlayerInfo::GetNowStarNumByLevel(6), 1);
  // The plan is written by the game state through the typed store.
  LocalDataTool::SetInt("LevelStarConfig_4", 5);
  EXPECT_EQ(PlayerInfo::GetStarNumsByLevel(4), 5);
  // A stored 0 is a real plan and must not fall back to the default of 2.
  LocalDataTool::SetInt("LevelStarConfig_8", 0);
  EXPECT_EQ(PlayerInfo::GetStarNumsByLevel(8), 0);
}

// Same idea as the integer table, but the key names an entry in secure storage and must be absent
// from the plain store.
struct SecureEntry {
  const char* key;
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;
};

// The order of rows matters: two checks below use index 1 and expect it to be PlayerPassword. The
// static is built once and returned by reference, so callers can keep references to its rows.
const std::vector<SecureEntry>& SecureEntries() {
  static const std::vector<SecureEntry> entries = {
      {"PlayerAuth", PlayerInfo::PlayerAuth, PlayerInfo::SetPlayerAuth},
      {"PlayerPassword", PlayerInfo::PlayerPassword, PlayerInfo::SetPlayerPassword},
      {"ChargeClientSecret", PlayerInfo::ChargeClientSecret, PlayerInfo::SetChargeClientSecret},
      {"CreditCardNumber", PlayerInfo::CreditCardNumber, PlayerInfo::SetCreditCardNumber},
      {"CreditCardExpiration", PlayerInfo::CreditCardExpiration, PlayerInfo::SetCreditCardExpiration},
      {"CreditCardPostalCode", PlayerInfo::CreditCardPostalCode, PlayerInfo::SetCreditCardPostalCode},
  };
  return entries;
}

// Each key gets its own text, such as "s3cr3t-value-of-PlayerAuth", so a match in the raw bytes
// points to one entry.
std::string SecretFor(const SecureEntry& e) { return std::string("s3cr3t-value-of-") + e.key; }

TEST_F(PlayerInfoTest, SecretsNeverReachThePlainStoreNorTheFileInTheClear) {
  for (const SecureEntry& e : SecureEntries()) {
    e.set(SecretFor(e));
    EXPECT_EQ(e.get(), SecretFor(e)) << e.key;
    EXPECT_FALSE(PlayerPrefs::HasKey(e.key)) << e.key;
    EXPECT_EQ(stores.secure().GetString(e.key).value_or("<none>"), SecretFor(e)) << e.key;
  }
  // Secure storage uses the same database file as the plain store, so this search covers the
  // protected entries as well as the plain ones.
  for (const SecureEntry& e : SecureEntries()) EXPECT_FALSE(stores.OnDisk(SecretFor(e))) << e.key;
  // And they outlive a restart.
  stores.Reopen();
  // Both store objects were destroyed and rebuilt from the same folder, so these values can only
  // come from the files.
  for (const SecureEntry& e : SecureEntries()) EXPECT_EQ(e.get(), SecretFor(e)) << e.key;
}

TEST_F(PlayerInfoTest, APlainValueOfAnEarlierVersionMovesToSecureStorageOnFirstRead) {
  // Earlier versions kept these in the plain store; some neighbours make the file realistic.
  PlayerPrefs::SetInt("Player_Gold", 500);
  for (const SecureEntry& e : SecureEntries()) PlayerPrefs::SetString(e.key, SecretFor(e));
  PlayerPrefs::SetString("PlayerUserName", "a@b.c");
  ASSERT_TRUE(stores.OnDisk(SecretFor(SecureEntries()[1])));  // the test can see a clear secret

  for (const SecureEntry& e : SecureEntries()) {
    // The first read does the move: it returns the plain value, writes it to secure storage and
    // removes the plain entry. The next three checks follow those effects.
    EXPECT_EQ(e.get(), SecretFor(e)) << e.key;
    EXPECT_FALSE(PlayerPrefs::HasKey(e.key)) << e.key;
    EXPECT_EQ(stores.secure().GetString(e.key).value_or("<none>"), SecretFor(e)) << e.key;
    EXPECT_EQ(e.get(), SecretFor(e)) << e.key;  // later reads come from secure storage
  }
  // Scrubbed: not even freed pages or the log keep the old clear text.
  for (const SecureEntry& e : SecureEntries()) EXPECT_FALSE(stores.OnDisk(SecretFor(e))) << e.key;
  // The neighbours are untouched.
  EXPECT_EQ(PlayerInfo::PlayerGold(), 500);
  EXPECT_EQ(PlayerInfo::PlayerUserName(), "a@b.c");
  stores.Reopen();
  EXPECT_EQ(PlayerInfo::PlayerPassword(), SecretFor(SecureEntries()[1]));
}

TEST_F(PlayerInfoTest, AnEarlierVersionsPasswordDigestIsReturnedOnceMoved) {
  const std::string digest = "5f4dcc3b5aa765d61d8327deb882cf99";
  PlayerPrefs::SetString("PlayerPassword", digest);
  // The moved text comes back character for character; the getter does not transform it.
  EXPECT_EQ(PlayerInfo::PlayerPassword(), digest);
  EXPECT_FALSE(PlayerPrefs::HasKey("PlayerPassword"));
  EXPECT_FALSE(stores.OnDisk(digest));
}

TEST_F(PlayerInfoTest, WritingASecretAlsoRemovesAStaleClearCopy) {
  PlayerPrefs::SetString("PlayerAuth", "old-token-in-the-clear");
  // No read comes first, so the setter itself has to clear the old entry. If that entry survived,
  // a later read could find the old token in the plain store.
  PlayerInfo::SetPlayerAuth("new-token");
  EXPECT_FALSE(PlayerPrefs::HasKey("PlayerAuth"));
  EXPECT_EQ(PlayerInfo::PlayerAuth(), "new-token");
  EXPECT_FALSE(stores.OnDisk("old-token-in-the-clear"));
}

TEST_F(PlayerInfoTest, AnEmptySecretIsStoredAsEmpty) {
  PlayerInfo::SetPlayerAuth("tok");
  PlayerInfo::SetPlayerAuth("");
  EXPECT_EQ(PlayerInfo::PlayerAuth(), "");
  // A missing secret also reads as "", so only HasKey shows that the empty value was stored as an
  // entry.
  EXPECT_TRUE(stores.secure().HasKey("PlayerAuth"));
}

TEST_F(PlayerInfoTest, WithoutSecureStorageASecretIsDroppedNotStoredInTheClear) {
  // Only secure storage is taken away; the plain store stays current and could accept the value.
  // The setter must drop it instead, and the getter then returns an empty string.
  engine::SecureStorage::SetCurrent(nullptr);
  PlayerInfo::SetPlayerPassword("digest-without-secure-storage");
  EXPECT_FALSE(PlayerPrefs::HasKey("PlayerPassword"));
  EXPECT_EQ(PlayerInfo::PlayerPassword(), "");
  EXPECT_FALSE(stores.OnDisk("digest-without-secure-storage"));
}

}  // namespace
}  // namespace bd
