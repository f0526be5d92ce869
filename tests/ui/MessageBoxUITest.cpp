/*
 * Opens the message box with different kinds and checks the texts it shows, that its confirm
 * button closes it, and that a kind it does not know leaves it closed. The fixture builds one box
 * under the panels root before the engine starts, and every test then drives it through OpenUI.
 * Whether the box is open is read only after 0.7 s of frames, which leaves time for opening or
 * closing to finish.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/MessageBoxUI.h"

namespace bd::test {
namespace {

class MessageBoxUITest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // The box has to be in the scene before Start, so that it goes through start-up with the rest
    // of the UI.
    box = CommonPanelBuilder::MessageBox(root.panels);
    Start();
  }
  MessageBoxUI* box = nullptr;
};

TEST_F(MessageBoxUITest, EachKindShowsItsContentInCapitalsUnderAnEmptyTitle) {
  struct Case {
    MsgBoxType type;
    const char* shown;
  };
  const Case cases[] = {
      {MsgBoxType::EmailUsed, "EMAIL HAS BEEN USED"},
      {MsgBoxType::MatchAbnormal, "GAME MATCH IS ABNORMAL, PLEASE TRY AGAIN"},
      {MsgBoxType::LoginFailed, "EMAIL OR PASSWORD ERROR"},
      {MsgBoxType::DepositSuc, "PAYMENT SUCCESSFUL"},
      {MsgBoxType::DepositFail, "PAYMENT FAILED, PLEASE CHECK THE INFO"},
      {MsgBoxType::InvalidLocal, "THE CURRENT REGION DOES NOT SUPPORT ENTERING THIS COMPETITION"},
      {MsgBoxType::NetworkError, "NETWORK ERROR, PLEASE CHECK YOUR NETWORK AND RETRY"},
  };
  ASSERT_NE(box->txt_title, nullptr);
  ASSERT_NE(box->txt_content, nullptr);
  for (const Case& c : cases) {
    // Seeding the title proves that OpenUI clears it; a title that was merely empty from the start
    // would pass without that. The box is also reopened here without being closed, so each kind
    // must replace the content of the one before.
    box->txt_title->SetText("stale");
    box->OpenUI(c.type);
    EXPECT_EQ(box->txt_content->text(), c.shown);
    EXPECT_EQ(box->txt_title->text(), "");
  }
}

TEST_F(MessageBoxUITest, ResolvesItsTextsByChildPathAndKeepsTheButtonLabel) {
  EXPECT_EQ(box->txt_title, box->transform()->Find("txt_title")->gameObject()->GetComponent<engine::Text>());
  EXPECT_EQ(box->txt_content, box->transform()->Find("txt_content")->gameObject()->GetComponent<engine::Text>());
  ASSERT_NE(box->txt_btn_text, nullptr);
  box->OpenUI(MsgBoxType::LoginFailed);
  EXPECT_EQ(box->txt_btn_text->text(), "OK");
}

TEST_F(MessageBoxUITest, ConfirmButtonClosesTheBox) {
  box->OpenUI(MsgBoxType::DepositSuc);
  Run(0.7f);
  // Without this check a box that never opened would pass the closed check at the end.
  ASSERT_TRUE(box->IsOpen);
  auto* ok = box->transform()->Find("btn_confirm")->gameObject()->GetComponent<engine::Button>();
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->Click());
  Run(0.7f);
  EXPECT_FALSE(box->IsOpen);
}

TEST_F(MessageBoxUITest, ConfirmButtonIsTappableWhereItIsDrawn) {
  auto events = std::make_shared<engine::EventSystem>();
  // Button::Click above needs no event system, but a tap by screen position does. The test keeps
  // its own handle to send the tap through.
  eng.AddSystem(events);
  box->OpenUI(MsgBoxType::NetworkError);
  Run(0.7f);
  engine::Vec2 corners[4];
  auto* rt = box->transform()->Find("btn_confirm")->gameObject()->GetComponent<engine::RectTransform>();
  rt->GetWorldCorners(corners);
  // Touch targets are at least 96 reference units; at half scale that is 48 screen pixels.
  EXPECT_GE(corners[1].y - corners[0].y, 96 * 0.5f - 0.5f);
  // The middle of two opposite corners is the centre of the button; it is then turned into the
  // screen position that ClickAt takes.
  engine::Vec2 centreWorld = (corners[0] + corners[2]) * 0.5f;
  engine::Vec2 screen = engine::Canvas::WorldToScreen(centreWorld);
  EXPECT_NE(events->ClickAt(screen), nullptr);
  Run(0.7f);
  EXPECT_FALSE(box->IsOpen);
}

TEST_F(MessageBoxUITest, UnknownKindOpensNothing) {
  // The cast gets a value without a kind of its own past the type check. The wait afterwards would
  // also catch a box that opened late.
  box->OpenUI(static_cast<MsgBoxType>(7));
  Run(0.7f);
  EXPECT_FALSE(box->IsOpen);
}

}  // namespace
}  // namespace bd::test
