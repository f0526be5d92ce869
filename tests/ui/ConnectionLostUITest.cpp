/*
 * Checks the panel shown when the connection drops: confirming it loads the start-up scene, which
 * takes the UI manager and its panels away. The confirm button is exercised inside a frame, where
 * panel state can still be read after the click, and outside one, where the load is immediate. The
 * last test goes in from the network side, through the hook that opens the panel.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "net/APIManager.h"
#include "startup/StartupWiring.h"
#include "ui/ConnectionLostUI.h"
#include "ui/MessageBoxUI.h"

namespace bd::test {
namespace {

class ConnectionLostUITest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Stands in for the real start-up scene: it builds nothing and counts its loads, so no
    // UIManager exists after a reload.
    eng.Scenes().Register("LoadingScene", [this](engine::Scene&) { ++loadingBuilds; });
    box = CommonPanelBuilder::MessageBox(root.panels);
    lost = CommonPanelBuilder::ConnectionLost(root.panels);
    Start();
  }
  int loadingBuilds = 0;
  MessageBoxUI* box = nullptr;
  ConnectionLostUI* lost = nullptr;
};

TEST_F(ConnectionLostUITest, ConfirmReloadsTheStartupSceneAndClosesEveryPanel) {
  box->OpenUI(MsgBoxType::NetworkError);
  lost->OpenUI();
  Run(0.7f);
  ASSERT_TRUE(box->IsOpen);
  ASSERT_TRUE(lost->IsOpen);
  auto* retry = lost->transform()->Find("btn_confirm")->gameObject()->GetComponent<engine::Button>();
  bool boxOpenAfterConfirm = true, lostOpenAfterConfirm = true;
  // The load waits for the end of the frame, so the panels still exist right after the click.
  // Their state is copied to locals because box and lost dangle once InFrame returns.
  InFrame([&] {
    retry->Click();
    boxOpenAfterConfirm = box->IsOpen;  // sliding out: still counts as open
    lostOpenAfterConfirm = lost->IsOpen;
  });
  EXPECT_TRUE(boxOpenAfterConfirm);
  EXPECT_FALSE(lostOpenAfterConfirm);  // a jump: closed at once
  EXPECT_EQ(loadingBuilds, 1);
  EXPECT_EQ(eng.Scenes().ActiveScene()->name(), "LoadingScene");
  EXPECT_EQ(UIManager::Instance, nullptr);
}

TEST_F(ConnectionLostUITest, ConfirmOutsideAFrameDoesNotTouchTheUnloadedManager) {
  lost->OpenUI();
  lost->OnConfirmBtn();  // the load happens at once here
  EXPECT_EQ(loadingBuilds, 1);
  EXPECT_EQ(UIManager::Instance, nullptr);
}

TEST_F(ConnectionLostUITest, TheGameServerHookOpensThePanelOfTheCurrentManager) {
  StartupWiring::Install();
  APIManager::hooks().connectionLost();
  EXPECT_TRUE(lost->IsOpen);
  // The hooks are static and would outlive this test's scene.
  APIManager::ResetHooks();
  ServerPlayerData::headChanged = nullptr;
  ServerPlayerData::nickChanged = nullptr;
}

}  // namespace
}  // namespace bd::test
