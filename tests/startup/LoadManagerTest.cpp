/*
 * Drives a LoadManager on a bare engine scene, without a network, and checks how start-up
 * notifications turn into bar progress. A posted name raises FillCount at once, while
 * CurrentFillCount climbs towards it on a repeating tick and the image's fill amount follows as a
 * fraction of 100. When the shown points reach 100 the bar is hidden and the home scene is loaded.
 * Time passes only through eng.Step, so expectations are counted in frames of 1/60 s.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/ui/Image.h"
#include "startup/LoadManager.h"
#include "startup/UpgradeExtension.h"
#include "ui/NotificationExtansion.h"

namespace bd {
namespace {

using engine::Image;

class LoadManagerTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    engine::Log::SetEcho(false);
    // This builder only counts, so homeBuilds tells how often the load really ran.
    eng.Scenes().Register("HomeScene", [this](engine::Scene&) { ++homeBuilds; });
    engine::Scene& s = *eng.Scenes().ActiveScene();
    fillBg = s.CreateObject("img_fill_bg")->AddComponent<Image>();
    fill = s.CreateObject("img_fill")->AddComponent<Image>([](Image& i) { i.SetFillAmount(0); });
    // The images are handed over before the Step below, in which the component starts.
    manager = s.CreateObject("LoadManager")->AddComponent<LoadManager>([this](LoadManager& m) {
      m.img_fill = fill;
      m.img_fill_bg = fillBg;
    });
    eng.Step(kFrame);  // start
  }
  // The echo switch is global to the log, so it is turned on again for the tests that follow.
  void TearDown() override { engine::Log::SetEcho(true); }

  static void Post(const std::string& name) { NotificationExtansion::PostNotification(nullptr, name); }
  // Both images must be active: a bar with just one of them hidden does not count as shown.
  bool BarShown() const { return fill->gameObject()->activeSelf() && fillBg->gameObject()->activeSelf(); }
  // Frames until the shown points reach `target` (or a limit).
  int FramesUntil(int target, int limit = 600) {
    // The result counts from 1, even if the target was already reached; a timeout gives -1, which
    // fails every lower bound the callers check.
    for (int i = 1; i <= limit; ++i) {
      eng.Step(kFrame);
      if (manager->CurrentFillCount >= target) return i;
    }
    return -1;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng.Step(kFrame);
  }

  engine::Engine eng;
  Image* fill = nullptr;
  Image* fillBg = nullptr;
  LoadManager* manager = nullptr;
  int homeBuilds = 0;
};

TEST_F(LoadManagerTest, BarClimbsThirtySixtyHundredThenTheHomeSceneLoads) {
  EXPECT_EQ(manager->FillCount, 0);
  Post("UpgradeCheckEnd");
  EXPECT_EQ(manager->FillCount, 30);
  EXPECT_TRUE(BarShown());
  std::vector<float> fills;
  // 120 frames are 2 s, well beyond the 0.6 s that 30 points need.
  for (int i = 0; i < 120; ++i) {
    eng.Step(kFrame);
    fills.push_back(fill->fillAmount());
  }
  EXPECT_EQ(manager->CurrentFillCount, 30);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.30f);
  EXPECT_FALSE(manager->IsInvoking(LoadManager::kTickName));  // caught up: the tick stopped

  Post("LoginEnd");
  EXPECT_EQ(manager->FillCount, 60);
  for (int i = 0; i < 120; ++i) {
    eng.Step(kFrame);
    fills.push_back(fill->fillAmount());
  }
  EXPECT_EQ(manager->CurrentFillCount, 60);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.60f);
  // The samples of both climbs are checked as one row, so a drop between the two stages would show
  // too.
  for (size_t i = 1; i < fills.size(); ++i) ASSERT_GE(fills[i], fills[i - 1]) << "the bar only moves forward";
  EXPECT_EQ(homeBuilds, 0);

  Post("ConfigDataEnd");
  EXPECT_EQ(manager->FillCount, 100);
  ASSERT_GT(FramesUntil(100), 0);
  EXPECT_TRUE(manager->IsLoadingScene());
  EXPECT_FALSE(BarShown());  // hidden at 100
  for (int i = 0; i < 30 && homeBuilds == 0; ++i) eng.Step(kFrame);
  EXPECT_EQ(homeBuilds, 1);
  EXPECT_EQ(eng.Scenes().ActiveScene()->name(), "HomeScene");
}

TEST_F(LoadManagerTest, BarRisesOnePointPerTickOfTwoHundredthsOfASecond) {
  Post("UpgradeCheckEnd");
  // 30 points at 0.02 s: 0.6 s of ticks, plus the tick that notices it has caught up.
  int frames = FramesUntil(30);
  // 0.6 s is 36 frames; the window allows for where the first tick falls and for rounding.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 40);
}

TEST_F(LoadManagerTest, TwoEndsInOneFrameCountWithTwoTicksAndCatchUpFaster) {
  Post("UpgradeCheckEnd");
  Post("LoginEnd");
  EXPECT_EQ(manager->FillCount, 60);
  int together = FramesUntil(60);
  Frames(10);
  EXPECT_EQ(manager->CurrentFillCount, 60);
  EXPECT_FALSE(manager->IsInvoking(LoadManager::kTickName));

  // The same 60 points from one notification: one tick.
  LoadManager* single = eng.Scenes().ActiveScene()->CreateObject("single")->AddComponent<LoadManager>();
  eng.Step(kFrame);
  single->SetFillCount(60);
  int alone = 0;
  for (int i = 1; i <= 600 && single->CurrentFillCount < 60; ++i) {
    eng.Step(kFrame);
    alone = i;
  }
  ASSERT_GT(together, 0);
  // Whole-number form of "under 70 %": one tick needs about 1.2 s or 72 frames, two about 36, and
  // 360 < 504.
  EXPECT_LT(together * 10, alone * 7);
}

TEST_F(LoadManagerTest, FillCountNeverPassesAHundred) {
  // The argument is added, not assigned: 30 + 30 + 40 makes 100, and the next 40 is cut off.
  manager->SetFillCount(30);
  manager->SetFillCount(30);
  manager->SetFillCount(40);
  manager->SetFillCount(40);  // a fourth end after 100
  EXPECT_EQ(manager->FillCount, 100);
  manager->SetFillCount(-500);
  EXPECT_EQ(manager->FillCount, 0);
  EXPECT_FALSE(BarShown());  // hidden at 0
  manager->SetFillCount(250);
  EXPECT_EQ(manager->FillCount, 100);
  ASSERT_GT(FramesUntil(100), 0);
  Frames(10);
  EXPECT_EQ(manager->CurrentFillCount, 100);
  EXPECT_EQ(homeBuilds, 1);  // loaded once
}

TEST_F(LoadManagerTest, UpgradeOtherThanZeroLeavesTheBarAtThirtyForever) {
  int logins = 0;
  UpgradeExtension::SetLoginStarter([&] { ++logins; });
  // What the game server client does with a version-check reply {"upgrade":2}.
  UpgradeExtension::ParseUpgradeData(nlohmann::ordered_json::parse(R"({"upgrade":2})"));
  Post("UpgradeCheckEnd");
  // The starter is static and refers to a local counter, so it is cleared before the test returns.
  UpgradeExtension::SetLoginStarter(nullptr);
  Frames(600);
  EXPECT_EQ(logins, 0);
  EXPECT_EQ(manager->FillCount, 30);
  EXPECT_EQ(manager->CurrentFillCount, 30);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.30f);
  EXPECT_EQ(homeBuilds, 0);
}

TEST_F(LoadManagerTest, NoOneListensOnceTheControllerIsGone) {
  engine::Destroy(manager->gameObject());
  // The step lets the destruction finish before the post; manager must not be used afterwards.
  eng.Step(kFrame);
  Post("LoginEnd");  // a later login after the scene change
  Frames(5);
  EXPECT_EQ(homeBuilds, 0);
}

}  // namespace
}  // namespace bd
