// The game state and the player values kept in the store, with and without a game controller.
#include <gtest/gtest.h>

#include <chrono>

#include "GameWorld.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "persistence/LocalDataTool.h"
#include "persistence/PlayerInfo.h"
#include "ui/UIManager.h"

using namespace bd;
using namespace bd::engine;

namespace {

// Checks the game state and the stored player values in two settings. GameDataStoreTest has a
// temporary store and no game controller, so the setters can only store; GameDataInGameTest runs a
// real game, where the same setters also redraw hearts and labels and end the combo. GameData is
// static and would carry values from one test to the next, so the state is reset for each fixture,
// here after stores_ has put the temporary store in place. Many checks write through GameData and
// read back through the raw key or PlayerInfo, which fixes the key names and text formats too.
class GameDataStoreTest : public ::testing::Test {
 protected:
  GameDataStoreTest() { GameData::ResetState(); }
  test::TempStores stores_;
};

TEST_F(GameDataStoreTest, SwitchesAreOnOnlyForOne) {
  struct Case {
    const char* key;
    bool (*get)();
    void (*set)(bool);
  } cases[] = {{"GameSound", GameData::Sound, GameData::SetSound},
               {"GameMusic", GameData::Music, GameData::SetMusic},
               {"GameVibration", GameData::Vibration, GameData::SetVibration}};
  for (const Case& c : cases) {
    EXPECT_TRUE(c.get()) << c.key << " is on when never stored";
    // A stored 2 tells a comparison with 1 apart from a plain non-zero test.
    PlayerPrefs::SetInt(c.key, 2);
    EXPECT_FALSE(c.get()) << c.key << ": only 1 means on";
    c.set(true);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key), 1);
    c.set(false);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key), 0);
    EXPECT_FALSE(c.get());
  }
}

TEST_F(GameDataStoreTest, PowerNeverGoesNegative) {
  GameData::SetPlayerPowerDisplay(-1);
  EXPECT_EQ(GameData::PlayerPowerDisplay(), 0);
  GameData::SetPlayerPowerDisplay(4);
  EXPECT_EQ(GameData::PlayerPowerDisplay(), 4);
}

TEST_F(GameDataStoreTest, GiftTimeIsAFileTimeText) {
  EXPECT_TRUE(GameData::GiftAvalible()) << "no stored time: available";
  using namespace std::chrono;
  // 2024-01-01 00:00:00 UTC is 133485408000000000 steps of 100 ns after 1601-01-01.
  GameData::SetNextGiftTime(system_clock::time_point(seconds(1704067200)));
  // The 11644473600 s from 1601 to 1970 plus 1704067200 s make 13348540800 s, and ten million
  // steps per second give this number. It is kept as text, being far too large for a 32-bit
  // integer.
  EXPECT_EQ(PlayerPrefs::GetString("LastBonusTime"), "133485408000000000");
  EXPECT_EQ(duration_cast<seconds>(GameData::NextGiftTime().time_since_epoch()).count(), 1704067200);
  EXPECT_TRUE(GameData::GiftAvalible()) << "a time in the past";
  GameData::SetNextGiftTime(system_clock::now() + hours(2));
  EXPECT_FALSE(GameData::GiftAvalible());
  // Two hours were set and only more than one is required, so the time the test itself takes does
  // not matter.
  EXPECT_GT(GameData::RemendingTimeSpanForGift(), hours(1));
  PlayerPrefs::SetString("LastBonusTime", "soon");
  EXPECT_TRUE(GameData::GiftAvalible()) << "an unreadable time counts as now";
}

TEST_F(GameDataStoreTest, PlainValuesAndTheirKeys) {
  EXPECT_EQ(GameData::SelectedKnifeIndex(), 0);
  GameData::SetSelectedKnifeIndex(3);
  EXPECT_EQ(PlayerPrefs::GetInt("SelectedKnifeIndex"), 3);
  EXPECT_EQ(GameData::Level(), 1);
  GameData::SetLevel(9);
  // The level is one stored value seen through two classes. The wheel count below works the same
  // way.
  EXPECT_EQ(PlayerInfo::PlayerLevel(), 9);
  GameData::SetWheelTimes(4);
  EXPECT_EQ(PlayerInfo::PlayerWheelTimes(), 4);
  EXPECT_FALSE(GameData::GetGuideStatusByStage(3));
  GameData::SetGuideStatusByStage(3);
  EXPECT_TRUE(GameData::GetGuideStatusByStage(3));
  // Each stage has its own key with the stage number inside it, and the flag is stored as the text
  // "True", not as 1.
  EXPECT_EQ(PlayerPrefs::GetString("PlayerGuideStep__3Bool"), "True");
  EXPECT_EQ(GameData::GetSpLevelMaxProcess(), 32);
  LocalDataTool::SetBool("SplevelGuidePlay", true);
  // The maximum depends on the guide flag: 32 until the guide has been played, 105 afterwards.
  EXPECT_EQ(GameData::GetSpLevelMaxProcess(), 105);
  GameData::SetPlayerSpLevelPro(105);
  EXPECT_EQ(LocalDataTool::GetInt("SpLevel_Knifes"), 105);
  EXPECT_EQ(GameData::PlayerSpLevelPro(), 105);
}

TEST_F(GameDataStoreTest, StarPlanFollowsTheMoneyBalance) {
  // The plan is made for the current level, so this has to be the level that GetStarNumsByLevel
  // asks for below.
  GameData::SetLevel(6);
  struct Case {
    float money;
    int lo, hi;
  } cases[] = {{0, 5, 5}, {19.9f, 5, 5}, {20, 3, 4}, {49, 3, 4}, {50, 2, 3}, {79.9f, 2, 3}, {80, 2, 2}, {-1, 2, 2}};
  // The brackets are 5 stars below 20, 3 or 4 from 20, 2 or 3 from 50, and 2 from 80 on. The lower
  // ends are inclusive: 19.9 still gives 5 while 20 does not. A negative balance is treated like
  // the top bracket. Each case runs twenty times because the number may vary within its range.
  for (const Case& c : cases)
    for (int i = 0; i < 20; ++i) {
      PlayerInfo::SetPlayerMoney(c.money);
      GameData::GenerateStarConfig();
      int stars = PlayerInfo::GetStarNumsByLevel(6);
      EXPECT_GE(stars, c.lo) << c.money;
      EXPECT_LE(stars, c.hi) << c.money;
    }
}

TEST_F(GameDataStoreTest, SpLevelTypeAtTheBracketEnds) {
  PlayerInfo::SetPlayerMoney(-5);
  // Here a negative balance counts as a low one and gives money, whereas the star plan above puts
  // it with the highest balances.
  EXPECT_EQ(GameData::GetSpLevelType(), ItemType::Money);
  PlayerInfo::SetPlayerMoney(19.5f);
  EXPECT_EQ(GameData::GetSpLevelType(), ItemType::Money);
  PlayerInfo::SetPlayerMoney(90);
  EXPECT_EQ(GameData::GetSpLevelType(), ItemType::Gold);
  PlayerInfo::SetPlayerMoney(35);
  bool money = false, gold = false;
  // In the middle bracket the type is drawn at random, so both must turn up. Even a type with a
  // chance of one in ten would be missed in 200 draws less than once in a billion runs.
  for (int i = 0; i < 200; ++i) (GameData::GetSpLevelType() == ItemType::Money ? money : gold) = true;
  EXPECT_TRUE(money && gold);
}

TEST_F(GameDataStoreTest, WithoutAControllerTheSettersOnlyStore) {
  GameData::SetStage(3);
  GameData::SetCurrentLife(2);
  // Going from 2 to 1 is a real loss of a life, the case that plays the overlay in a game. With no
  // controller it must pass without touching one.
  GameData::SetCurrentLife(1);
  EXPECT_EQ(GameData::Stage(), 3);
  EXPECT_EQ(GameData::CurrentLife(), 1);
  LevelData row = GameData::GetCurrentLevelStageConfig();
  EXPECT_EQ(row.totalStage, 5) << "no controller: the default row";
  EXPECT_EQ(GameData::ScreenWidth(), 0) << "no main camera";
  EXPECT_EQ(GameData::ScreenHeight(), 0);
}

TEST_F(GameDataStoreTest, BalancesRefreshTheirDisplays) {
  Engine engine;
  int gold = 0, money = 0;
  GameObject* obj = engine.Scenes().ActiveScene()->CreateObject("UIManager");
  UIManager* ui = obj->AddComponent<UIManager>();
  ui->RegisterGoldRefresh([&] { ++gold; });
  ui->RegisterMoneyRefresh([&] { ++money; });
  GameData::SetGold(120);
  GameData::SetMoney(2.5f);
  EXPECT_EQ(PlayerInfo::PlayerGold(), 120);
  EXPECT_FLOAT_EQ(PlayerInfo::PlayerMoney(), 2.5f);
  // Exactly one call each: a setter refreshes its own display once and leaves the other alone.
  EXPECT_EQ(gold, 1);
  EXPECT_EQ(money, 1);
  EXPECT_EQ(GameData::Gold(), 120);
  EXPECT_FLOAT_EQ(GameData::Money(), 2.5f);
}

class GameDataInGameTest : public ::testing::Test {
 protected:
  GameDataInGameTest() { EXPECT_TRUE(w_.WaitForKnife()); }
  test::GameWorld w_{21};
};

TEST_F(GameDataInGameTest, LoweringLivesPlaysTheLossAndEndsTheComboRaisingDoesNot) {
  GamePlayManager* m = w_.manager();
  // Calling the hit handler directly builds a combo of 2 without any throw, so there is something
  // for a lost life to end.
  m->OnKnifeHit();
  m->OnKnifeHit();
  ASSERT_EQ(m->tem_combo_count, 2);
  GameData::SetCurrentLife(3);  // the same value
  EXPECT_FALSE(m->loseHeart->activeSelf());
  EXPECT_EQ(m->tem_combo_count, 2);
  GameData::SetCurrentLife(2);
  EXPECT_TRUE(m->loseHeart->activeSelf());
  EXPECT_EQ(m->tem_combo_count, 0);
  // Hearts: 2 left (red), the third lost (grey).
  EXPECT_EQ(m->lifeCenter->transform()->Find("3")->gameObject()->GetComponent<Image>()->sprite(), m->lifeGreen);
  EXPECT_EQ(m->lifeCenter->transform()->Find("2")->gameObject()->GetComponent<Image>()->sprite(), m->lifeRed);
  // 40 frames are about 0.67 s.
  w_.Step(40);
  EXPECT_FALSE(m->loseHeart->activeSelf()) << "the overlay goes after 0.5 s";
  // The loss has reset the combo, so it is built up again. Otherwise the check that a raise keeps
  // it would have nothing to keep.
  m->OnKnifeHit();
  m->OnKnifeHit();
  GameData::SetCurrentLife(3);
  EXPECT_FALSE(m->loseHeart->activeSelf());
  EXPECT_GT(m->tem_combo_count, 0);
  EXPECT_EQ(m->lifeCenter->transform()->Find("3")->gameObject()->GetComponent<Image>()->sprite(), m->lifeRed);
}

TEST_F(GameDataInGameTest, LevelTableRowClampsToTheLastRow) {
  GamePlayManager* m = w_.manager();
  // Level n uses row n - 1. Level 15 is past these three rows and gets the last one with 6 stages;
  // level 2 gets the second one with 2 lives.
  m->LevelStages = {{3, 1}, {4, 2}, {6, 4}};
  GameData::SetLevel(15);
  EXPECT_EQ(GameData::GetCurrentLevelStageConfig().totalStage, 6);
  GameData::SetLevel(2);
  EXPECT_EQ(GameData::GetCurrentLevelStageConfig().totalLife, 2);
}

TEST_F(GameDataInGameTest, StageAndLevelRedrawTheLabel) {
  GameData::SetStage(3);
  // No frame is stepped in between, so the setter itself must redraw the label. The text shows
  // level, then stage.
  EXPECT_EQ(w_.manager()->lblStage->text(), "STAGE :15-3");
  GameData::SetLevel(12);
  EXPECT_EQ(w_.manager()->lblStage->text(), "STAGE :12-3");
}

TEST_F(GameDataInGameTest, ScreenSizeFromTheMainCamera) {
  // The height is 10 world units, not pixels. The width follows from it through the aspect ratio
  // of the screen.
  EXPECT_FLOAT_EQ(GameData::ScreenHeight(), 10.0f);
  EXPECT_NEAR(GameData::ScreenWidth(), 10.0f * Screen::width() / Screen::height(), 1e-4f);
}

}  // namespace
