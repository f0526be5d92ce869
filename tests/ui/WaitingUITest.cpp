/*
 * Checks a panel that calls a callback at once on opening and then once per period. Closing drops
 * the callback but leaves the schedule running, so a later open adds a second schedule.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/WaitingUI.h"

namespace bd::test {
namespace {

class WaitingUITest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    waiting = CommonPanelBuilder::Waiting(root.panels);
    Start();
  }
  WaitingUI* waiting = nullptr;
};

TEST_F(WaitingUITest, CallsAtOnceAndThenEveryPeriodUntilClosed) {
  int polls = 0;
  waiting->OpenUI([&] { ++polls; }, 0.5f);
  EXPECT_TRUE(waiting->IsOpen);
  EXPECT_EQ(polls, 1);
  Run(0.45f);
  EXPECT_EQ(polls, 1);
  // 0.55 s have passed, so the poll due at 0.5 s has run.
  Run(0.1f);
  EXPECT_EQ(polls, 2);
  Run(0.5f);
  EXPECT_EQ(polls, 3);
  waiting->CloseUI();
  EXPECT_FALSE(waiting->IsOpen);
  Run(2);
  EXPECT_EQ(polls, 3);  // the schedule runs on, but its callback is gone
}

TEST_F(WaitingUITest, EveryOpenAddsOneMoreScheduleCallingTheSameCallback) {
  int first = 0, second = 0;
  waiting->OpenUI([&] { ++first; }, 0.5f);
  Run(0.2f);
  waiting->CloseUI();
  waiting->OpenUI([&] { ++second; }, 0.5f);
  EXPECT_EQ(waiting->ScheduleCount(), 2);
  EXPECT_EQ(second, 1);
  // The older schedule started 0.2 s earlier and fires 0.3 s and 0.8 s into this run, the newer
  // one at 0.5 s and 1.0 s.
  Run(1.01f);
  EXPECT_EQ(first, 1);
  // Both schedules call the new callback: two calls per half second.
  EXPECT_EQ(second, 1 + 4);
}

TEST_F(WaitingUITest, CallbackMayCloseThePanelFromInsideAPoll) {
  int polls = 0;
  waiting->OpenUI(
      [&] {
        if (++polls == 2) waiting->CloseUI();
      },
      0.5f);
  Run(2);
  EXPECT_EQ(polls, 2);
  EXPECT_FALSE(waiting->IsOpen);
}

}  // namespace
}  // namespace bd::test
