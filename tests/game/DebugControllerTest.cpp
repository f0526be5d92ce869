// The developer panel: level, lives and balances for testing, and which buttons show where.
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "game/DebugController.h"
#include "persistence/LocalDataTool.h"
#include "persistence/PlayerInfo.h"

using namespace bd;
using namespace bd::engine;

namespace {

// The panel with its label and three buttons under a parent with two siblings.
DebugController* MakePanel(Scene& scene) {
  // Creation order sets the sibling order: A is 0, Debug is 1 and B is 2. A panel that reports
  // index 2 has therefore moved itself past B.
  GameObject* parent = scene.CreateObject("Panels");
  scene.CreateObject("A", parent->transform());
  GameObject* obj = scene.CreateObject("Debug", parent->transform());
  scene.CreateObject("B", parent->transform());
  GameObject* add = scene.CreateObject("Add", obj->transform());
  GameObject* reduce = scene.CreateObject("Reduce", obj->transform());
  GameObject* heart = scene.CreateObject("Heart", obj->transform());
  GameObject* label = scene.CreateObject("Label", obj->transform());
  Text* text = label->AddComponent<Text>();
  // The callback captures the local pointers by reference, so it may only be used while MakePanel
  // is running.
  return obj->AddComponent<DebugController>([&](DebugController& d) {
    d.levelLabel = text->handle<Text>();
    d.addLevelBtn = add->handle();
    d.reduceLevelBtn = reduce->handle();
    d.addLifeBtn = heart->handle();
  });
}

class DebugControllerTest : public ::testing::Test {
 protected:
  DebugControllerTest() {
    GameData::ResetState();
    // An empty scene under the home scene's name is enough to put the panel outside the game, with
    // no controller present.
    engine_.Scenes().Register("HomeScene", [](Scene&) {});
    engine_.Scenes().LoadScene("HomeScene");
    panel_ = MakePanel(*engine_.Scenes().ActiveScene());
    engine_.Step(1 / 60.0f);
  }
  // Declared before the engine, so the temporary store is in place before the panel reads its
  // level and is still there while the engine shuts down.
  test::TempStores stores_;
  Engine engine_;
  DebugController* panel_ = nullptr;
};

TEST_F(DebugControllerTest, StartsWithTheLevelAndOnTopOfItsSiblings) {
  EXPECT_EQ(panel_->levelLabel->text(), "当前关卡:1");
  EXPECT_EQ(panel_->transform()->GetSiblingIndex(), 2);
}

TEST_F(DebugControllerTest, LevelStaysWithinOneToFifty) {
  panel_->onClickReduce();
  EXPECT_EQ(PlayerInfo::PlayerLevel(), 1);
  panel_->onClickAdd();
  EXPECT_EQ(PlayerInfo::PlayerLevel(), 2);
  EXPECT_EQ(panel_->levelLabel->text(), "当前关卡:2");
  // The level is written directly to reach the ceiling without 48 more clicks. Adding leaves it at
  // 50, and reducing still works from there.
  PlayerInfo::SetPlayerLevel(50);
  panel_->onClickAdd();
  EXPECT_EQ(PlayerInfo::PlayerLevel(), 50);
  panel_->onClickReduce();
  EXPECT_EQ(PlayerInfo::PlayerLevel(), 49);
}

TEST_F(DebugControllerTest, BalancesStarsAndVideos) {
  panel_->onClickAddGold();
  panel_->onClickAddGold();
  // Each click adds 10000, so two clicks on an empty balance give 20000.
  EXPECT_EQ(GameData::Gold(), 20000);
  panel_->onClickAddMoney();
  EXPECT_FLOAT_EQ(GameData::Money(), 1.0f);
  panel_->OnClickAddStar();
  EXPECT_EQ(GameData::PlayerSpLevelPro(), 10);
  panel_->OnClickVideTimes();
  EXPECT_EQ(PlayerInfo::GetCurrentDayVideoTimes(), 1);
}

TEST_F(DebugControllerTest, OutsideTheGameLevelButtonsShow) {
  EXPECT_TRUE(panel_->addLevelBtn->activeSelf());
  EXPECT_TRUE(panel_->reduceLevelBtn->activeSelf());
  EXPECT_FALSE(panel_->addLifeBtn->activeSelf());
}

TEST(DebugControllerInGameTest, InTheGameOnlyTheLifeButtonShowsAndLivesStopAtThree) {
  test::GameWorld w(2);
  ASSERT_TRUE(w.WaitForKnife());
  DebugController* panel = MakePanel(w.scene());
  w.Step(2);
  EXPECT_FALSE(panel->addLevelBtn->activeSelf());
  EXPECT_FALSE(panel->reduceLevelBtn->activeSelf());
  EXPECT_TRUE(panel->addLifeBtn->activeSelf());
  // Lives are already at 3, so this click must change nothing.
  panel->onClickAddHeart();
  EXPECT_EQ(GameData::CurrentLife(), 3);
  GameData::SetCurrentLife(2);
  // 40 frames are about 0.67 s, longer than the overlay's 0.5 s. If the overlay is showing at the
  // end, only the raise from 2 to 3 can have started it.
  w.Step(40);  // the heart-loss overlay has gone again
  panel->onClickAddHeart();
  EXPECT_EQ(GameData::CurrentLife(), 3);
  EXPECT_FALSE(w.manager()->loseHeart->activeSelf()) << "a raised life plays no loss";
}

}  // namespace
