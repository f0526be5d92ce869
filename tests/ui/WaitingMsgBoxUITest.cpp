/*
 * Drives a waiting message box through opening, pressing and reopening, with Run moving time
 * forward. The fixture builds the panel under the root before Start. Each test then opens the box,
 * presses its button and uses ExpectLoading to see whether the box is ready or busy.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "ui/WaitingMsgBoxUI.h"

namespace bd::test {
namespace {

class WaitingMsgBoxUITest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    box = CommonPanelBuilder::WaitingMsgBox(root.panels);
    Start();
  }
  // Loading image and caption trade places, and the button works only while the caption shows.
  // Checking all four values catches a half switched state.
  void ExpectLoading(bool on) {
    EXPECT_EQ(box->IsLoading(), on);
    EXPECT_EQ(box->img_loading->activeSelf(), on);
    EXPECT_EQ(box->txt_btn_text->gameObject()->activeSelf(), !on);
    EXPECT_EQ(box->btn_continue->interactable(), !on);
  }
  WaitingMsgBoxUI* box = nullptr;
};

TEST_F(WaitingMsgBoxUITest, ResolvesItsPartsAndOpensWithTheGivenTexts) {
  ASSERT_NE(box->txt_title, nullptr);
  ASSERT_NE(box->txt_content, nullptr);
  ASSERT_NE(box->btn_continue, nullptr);
  ASSERT_NE(box->txt_btn_text, nullptr);
  ASSERT_NE(box->img_loading, nullptr);
  box->OpenUI("We need your location", "Location", nullptr);
  EXPECT_EQ(box->txt_content->text(), "We need your location");
  EXPECT_EQ(box->txt_title->text(), "Location");
  ExpectLoading(false);
  Run(0.7f);
  EXPECT_TRUE(box->IsOpen);
}

TEST_F(WaitingMsgBoxUITest, ContinueCallsOnceAndStaysBusyForFifteenRealSeconds) {
  int calls = 0;
  box->OpenUI("c", "t", [&] { ++calls; });
  Run(0.7f);
  ASSERT_TRUE(box->btn_continue->Click());
  EXPECT_EQ(calls, 1);
  ExpectLoading(true);
  EXPECT_FALSE(box->btn_continue->Click());  // not clickable while loading
  EXPECT_EQ(calls, 1);

  engine::Time::SetTimeScale(0);  // a paused game clock does not hold the button
  Run(14.9f);
  ExpectLoading(true);
  // 14.9 s and 0.2 s add up to 15.1 s, just past the 15 s limit.
  Run(0.2f);
  ExpectLoading(false);
  engine::Time::SetTimeScale(1);
  EXPECT_TRUE(box->btn_continue->Click());
  EXPECT_EQ(calls, 2);
}

TEST_F(WaitingMsgBoxUITest, ReopeningLeavesTheLoadingStateAndAnOldTimerDoesNotCutANewPress) {
  box->OpenUI("c", "t", [] {});
  box->OnCallDelegateFun();
  Run(10);
  box->OpenUI("c2", "t2", [] {});
  ExpectLoading(false);
  box->OnCallDelegateFun();
  Run(6);  // the first press's 15 s are over, the second's are not
  ExpectLoading(true);
  // The second press is now 6 + 9.1 = 15.1 s old.
  Run(9.1f);
  ExpectLoading(false);
}

}  // namespace
}  // namespace bd::test
