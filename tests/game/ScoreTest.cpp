// Combo and score rules of the game controller, on the real game scene.
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "data/ConfigManager.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Text.h"
#include "persistence/PlayerInfo.h"

using namespace bd;
using namespace bd::engine;

namespace {

// Scores are driven by calling OnKnifeHit directly, so no game time passes between landings unless
// a test steps the world. The small factors set here make each component easy to work out by hand.
// Tests may change info_ later without another InitArenaData, since a landing reads the current
// scoring values.
class ScoreTest : public ::testing::Test {
 protected:
  ScoreTest() {
    w_.WaitForKnife();
    m_ = w_.manager();
    info_ = ConfigManager::Instance->globleGameInfo.get();
    info_->knife_score_factor = 10;
    info_->live_score_factor = 50;
    info_->time_score_factor = 3;
    info_->combo_time = 1.0f;
    info_->max_combo_count = 10;
    info_->double_hit_score = 7;
    info_->combo_score_base_value = 5;
    info_->combo_score_factor = 2;
    m_->InitArenaData();
    w_.StopRotation();
  }
  // Empty means that no badge is showing, whether the object is missing or inactive, so callers
  // can compare it with the expected text directly.
  std::string Badge() {
    GameObject* b = m_->comboImage.get();
    if (!b || !b->activeSelf()) return "";
    return b->GetComponentInChildren<Text>(true)->text();
  }

  test::GameWorld w_{3};
  GamePlayManager* m_ = nullptr;
  GlobleGameInfoAsset* info_ = nullptr;
};

// With no window open, a landing only sets the count to 1 and starts the timer at combo_time.
TEST_F(ScoreTest, FirstLandingOpensTheWindowWithoutPoints) {
  m_->OnKnifeHit();
  EXPECT_EQ(m_->knife_hit_count, 1);
  EXPECT_EQ(m_->tem_combo_count, 1);
  EXPECT_FLOAT_EQ(m_->combo_timer, 1.0f);
  EXPECT_EQ(m_->combo_score, 0);
  EXPECT_EQ(Badge(), "");
}

// The second landing adds double_hit_score, 7. From the third on, landing n adds (n - 2) x factor
// + base, so the third adds 1 x 2 + 5 = 7 and the total is 14.
TEST_F(ScoreTest, SecondAndThirdLandingsInTheWindowScore) {
  m_->OnKnifeHit();
  m_->OnKnifeHit();
  EXPECT_EQ(Badge(), "X2");
  EXPECT_FLOAT_EQ(m_->total_combo_score, 7);
  m_->OnKnifeHit();
  EXPECT_EQ(Badge(), "X3");
  EXPECT_FLOAT_EQ(m_->total_combo_score, 7 + 2 * 1 + 5);
  EXPECT_EQ(m_->combo_score, 14);
  EXPECT_EQ(m_->txt_score_value->text(), std::to_string(m_->knife_score + m_->combo_score));
}

// The fractions must survive between landings: 2.6 + 0.8 = 3.4 gives 3, whereas flooring each
// addition first would give 2 + 0 = 2.
TEST_F(ScoreTest, ComboScoreIsTheFloorOfItsRunningTotal) {
  info_->double_hit_score = 2.6f;
  info_->combo_score_factor = 0.5f;
  info_->combo_score_base_value = 0.3f;
  for (int i = 0; i < 3; ++i) m_->OnKnifeHit();
  EXPECT_FLOAT_EQ(m_->total_combo_score, 2.6f + 0.5f + 0.3f);
  EXPECT_EQ(m_->combo_score, 3);
}

TEST_F(ScoreTest, CapBelowTenKeepsAddingTheStepAboveTheCap) {
  info_->max_combo_count = 3;
  for (int i = 0; i < 3; ++i) m_->OnKnifeHit();  // X2, X3
  float before = m_->total_combo_score;
  m_->OnKnifeHit();
  EXPECT_EQ(Badge(), "X3");
  EXPECT_FLOAT_EQ(m_->total_combo_score - before, 2 * 2 + 5) << "count 4 is passed: 2 x factor + base";
  // The count was put back to the cap of 3, so this landing passes 4 again and adds the same 9
  // points.
  m_->OnKnifeHit();
  EXPECT_FLOAT_EQ(m_->total_combo_score - before, 2 * (2 * 2 + 5));
  EXPECT_EQ(m_->tem_combo_count, 3);
}

// The ten landings total 7 + 2 x 36 + 8 x 5 = 119. Unlike a smaller cap, a cap of ten stops the
// points as well as the badge.
TEST_F(ScoreTest, CapOfTenAddsNothingBeyondTheTenth) {
  for (int i = 0; i < 10; ++i) m_->OnKnifeHit();
  EXPECT_EQ(Badge(), "X10");
  float atTen = m_->total_combo_score;
  EXPECT_FLOAT_EQ(atTen, 7 + (2 * 1 + 5) + (2 * 2 + 5) + (2 * 3 + 5) + (2 * 4 + 5) + (2 * 5 + 5) + (2 * 6 + 5) +
                             (2 * 7 + 5) + (2 * 8 + 5));
  m_->OnKnifeHit();
  m_->OnKnifeHit();
  EXPECT_FLOAT_EQ(m_->total_combo_score, atTen);
  EXPECT_EQ(Badge(), "X10");
}

TEST_F(ScoreTest, WindowRunsOutAndTheNextLandingStartsAgain) {
  m_->OnKnifeHit();
  m_->OnKnifeHit();
  ASSERT_EQ(m_->tem_combo_count, 2);
  // 70 steps of 1/60 s are about 1.17 s.
  w_.Step(70);  // beyond the 1 s window
  EXPECT_EQ(m_->tem_combo_count, 0);
  EXPECT_EQ(Badge(), "");
  float before = m_->total_combo_score;
  m_->OnKnifeHit();
  EXPECT_EQ(m_->tem_combo_count, 1);
  EXPECT_FLOAT_EQ(m_->total_combo_score, before);
}

// Losing a life clears the count but leaves the timer running. The next landing therefore counts
// as 1 inside an open window, which shows a badge, unlike a first landing with no window.
TEST_F(ScoreTest, LifeLostInAnOpenWindowShowsXOneWithoutPoints) {
  m_->OnKnifeHit();
  m_->OnKnifeHit();
  float before = m_->total_combo_score;
  GameData::SetCurrentLife(GameData::CurrentLife() - 1);
  EXPECT_EQ(m_->tem_combo_count, 0) << "losing a life ends the combo";
  ASSERT_GT(m_->combo_timer, 0);
  m_->OnKnifeHit();
  EXPECT_EQ(Badge(), "X1");
  EXPECT_FLOAT_EQ(m_->total_combo_score, before);
}

// Two landings give 2 x 10 for knives, and three lives give 3 x 50 = 150. Recomputing after the
// life is lost would give 100.
TEST_F(ScoreTest, ComponentsAreTakenAtEachLandingAndStored) {
  m_->current_time = 12.7f;
  m_->OnKnifeHit();
  m_->OnKnifeHit();
  EXPECT_EQ(m_->knife_score, 20);
  EXPECT_EQ(m_->lives_score, 150);
  EXPECT_EQ(m_->time_score, 38);  // floor(12.7 x 3)
  // A life lost after the last landing leaves the lives component as that landing computed it.
  GameData::SetCurrentLife(2);
  EXPECT_EQ(m_->lives_score, 150);
  EXPECT_EQ(PlayerInfo::CurrentKnifeScore(), 20);
  EXPECT_EQ(PlayerInfo::CurrentLivesScore(), 150);
  EXPECT_EQ(PlayerInfo::CurrentTimeScore(), 38);
  EXPECT_EQ(PlayerInfo::CurrentComboScore(), m_->combo_score);
}

// Half a second runs out within the 40 steps. Lives remain, yet lives_score is 0, because
// components are only taken when a knife lands.
TEST_F(ScoreTest, NoLandingNoScoreAndNoGameBegin) {
  std::vector<nlohmann::ordered_json> ends;
  int sub = AppEvents::Subscribe([&](const nlohmann::ordered_json& e) {
    if (e["event"] == "game_end") ends.push_back(e);
  });
  m_->current_time = 0.5f;
  w_.Step(40);
  // The callback holds a reference to the local ends, so it is removed before an ASSERT can leave
  // the test early.
  AppEvents::Unsubscribe(sub);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["reason"], "time");
  for (const char* k : {"knife_score", "time_score", "lives_score", "combo_score", "score"}) EXPECT_EQ(ends[0][k], 0) << k;
  EXPECT_FALSE(m_->PostServerGameBegin);
  EXPECT_TRUE(GameData::isGameOver);
  EXPECT_FLOAT_EQ(m_->current_time, 0);
}

// The landing stores floor(1.2 x 3) = 3. The clock then runs out during the 90 steps, and the end
// of the game must not recompute the component from the remaining time.
TEST_F(ScoreTest, TimeComponentStaysWhatTheLastLandingComputed) {
  m_->current_time = 1.2f;
  m_->OnKnifeHit();
  EXPECT_TRUE(m_->PostServerGameBegin);
  int atLanding = m_->time_score;
  EXPECT_EQ(atLanding, 3);
  w_.Step(90);
  EXPECT_TRUE(m_->gameEnded());
  EXPECT_EQ(m_->time_score, atLanding);
}

}  // namespace
