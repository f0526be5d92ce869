/*
 * Drives toggles by simulated taps and by direct calls, and checks both their values and the order
 * of their change callbacks. The fixture starts with page 0 on and an empty log, so a group test
 * can compare the log with exactly what it caused itself. A toggle outside a group is covered at
 * the end with its own engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineUiFixture.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace bd::engine::uitest {
namespace {

// Three page toggles in one group, like the lobby's page buttons; every change is recorded.
class ToggleGroupTest : public EngineUiFixture {
 protected:
  ToggleGroupTest() {
    group = scene().CreateObject("group")->AddComponent<ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      Toggle* t = UIFactory::CreateToggle(root(), "page" + std::to_string(i), "Page", group);
      // Centres lie 300 apart: page 0 at y = 300, page 1 at 0, page 2 at -300. At() repeats this
      // formula, so the two must change together.
      t->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({0, 300.0f - 300 * i});
      t->onValueChanged.AddListener([this, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
      toggles.push_back(t);
    }
    // Quiet, so that no listener runs and the log stays empty before the test body.
    toggles[0]->SetIsOnWithoutNotify(true);
    Step();
  }
  Vec2 At(int i) const { return ScreenOf({0, 300.0f - 300 * i}); }
  ToggleGroup* group = nullptr;
  std::vector<Toggle*> toggles;
  std::vector<std::string> log;
};

TEST_F(ToggleGroupTest, TurningOneOnTurnsTheOtherOff) {
  Tap(At(2));
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[2]->isOn());
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "2+"}));  // the old page first
  EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{toggles[2]});
  toggles[1]->SetIsOn(true);
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "2+", "2-", "1+"}));
}

TEST_F(ToggleGroupTest, TheToggleThatIsOnCannotBeTappedOff) {
  Tap(At(0));
  EXPECT_TRUE(toggles[0]->isOn());
  EXPECT_TRUE(log.empty());
  // The group refuses a direct call as well as a tap, and without a callback.
  toggles[0]->SetIsOn(false);
  EXPECT_TRUE(toggles[0]->isOn());
  EXPECT_TRUE(log.empty());
}

TEST_F(ToggleGroupTest, AllowSwitchOffLetsTheLastOneGoOff) {
  group->SetAllowSwitchOff(true);
  Tap(At(0));
  EXPECT_FALSE(group->AnyTogglesOn());
  EXPECT_EQ(log, (std::vector<std::string>{"0-"}));
}

TEST_F(ToggleGroupTest, WithoutNotifyChangesQuietly) {
  // Quiet only means no callbacks: the group still turns page 0 off.
  toggles[1]->SetIsOnWithoutNotify(true);
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_TRUE(log.empty());
}

TEST_F(ToggleGroupTest, CheckMarkShowsTheValue) {
  EXPECT_EQ(toggles[0]->graphic()->fadeAlpha(), 1.0f);
  EXPECT_EQ(toggles[1]->graphic()->fadeAlpha(), 0.0f);
  Tap(At(1));
  EXPECT_EQ(toggles[0]->graphic()->fadeAlpha(), 0.0f);
  EXPECT_EQ(toggles[1]->graphic()->fadeAlpha(), 1.0f);
}

TEST_F(ToggleGroupTest, HiddenTogglesLeaveTheGroup) {
  // Deactivating takes the toggle out of the group's list, and activating puts it back; the
  // remaining two still exclude each other.
  toggles[2]->gameObject()->SetActive(false);
  EXPECT_EQ(group->toggles().size(), 2u);
  toggles[1]->SetIsOn(true);
  EXPECT_FALSE(toggles[0]->isOn());
  toggles[2]->gameObject()->SetActive(true);
  EXPECT_EQ(group->toggles().size(), 3u);
}

TEST_F(ToggleGroupTest, NotInteractableTogglesIgnoreTaps) {
  toggles[1]->SetInteractable(false);
  Tap(At(1));
  EXPECT_FALSE(toggles[1]->isOn());
  EXPECT_FALSE(toggles[1]->Click());
  EXPECT_TRUE(log.empty());
}

TEST(ToggleAloneTest, FlipsBothWaysAndReportsEachChange) {
  Engine eng;
  Scene& s = *eng.Scenes().ActiveScene();
  Toggle* t = s.CreateObject("t")->AddComponent<Toggle>();
  std::vector<bool> seen;
  t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  // Without a group nothing holds the toggle on, so the second click turns it off.
  EXPECT_TRUE(t->Click());
  EXPECT_TRUE(t->Click());
  t->SetIsOn(false);  // already off: no call
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace bd::engine::uitest
