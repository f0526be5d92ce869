/*
 * Builds the home scene through HomeSceneBuilder in a real engine and checks what the UI manager
 * finds there. One test passes in a screen of its own to check drawing order against the shared
 * panels; the other builds the scene without screens and follows a login reply to the manager's
 * listeners. Both load the scene, run one frame and only then use UIManager::Instance.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "data/LoginResponce.h"
#include "net/APIManager.h"
#include "scenes/HomeSceneBuilder.h"
#include "ui/ConnectionLostUI.h"
#include "ui/ExitConfirmUI.h"
#include "ui/MessageBoxUI.h"
#include "ui/Toast.h"
#include "ui/WaitingMsgBoxUI.h"
#include "ui/WaitingUI.h"

namespace bd::test {
namespace {

// A type of its own, so that the cast below can tell the screen from the shared panels.
struct ScreenPanel : LayerBase {};

class HomeSceneBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    UIManager::SetSdkInit([this] { ++sdkInits; });
  }
  // These settings are static and outlive the test. The SDK callback also captures this fixture,
  // so it has to go before the fixture does.
  void TearDown() override {
    UIManager::SetSdkInit(nullptr);
    APIManager::ResetHooks();
    ServerPlayerData::headChanged = nullptr;
    ServerPlayerData::nickChanged = nullptr;
    engine::Log::SetEcho(true);
  }
  // Declared before eng and so destroyed after it: the stores are still there while the engine
  // tears the scene down.
  UiTempStores stores;
  engine::Engine eng;
  int sdkInits = 0;
};

TEST_F(HomeSceneBuilderTest, ScreensComeFirstAndTheSharedPanelsOverThem) {
  eng.Scenes().Register("HomeScene", [](engine::Scene& s) {
    HomeSceneBuilder::Build(s, {[](engine::Transform* panels) {
      PanelKit::NewPanel<ScreenPanel>(panels, "ScreenPanel", LayerType::singleton, CloseType::moveToRight);
    }});
  });
  ASSERT_TRUE(eng.Scenes().LoadScene("HomeScene"));
  eng.Step(1.0f / 60.0f);
  UIManager* m = UIManager::Instance;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(sdkInits, 1);
  // One screen from the test plus five shared panels: waiting, waiting message box, message box,
  // connection lost and exit confirm. The list follows drawing order, so index 0 is at the back
  // and back() is in front.
  ASSERT_EQ(m->listBasePanels.size(), 6u);
  EXPECT_NE(dynamic_cast<ScreenPanel*>(m->listBasePanels[0].get()), nullptr);
  EXPECT_NE(m->GetSubPanel<WaitingUI>(), nullptr);
  EXPECT_NE(m->GetSubPanel<WaitingMsgBoxUI>(), nullptr);
  EXPECT_NE(m->GetSubPanel<MessageBoxUI>(), nullptr);
  EXPECT_NE(m->GetSubPanel<ConnectionLostUI>(), nullptr);
  ASSERT_NE(m->GetSubPanel<ExitConfirmUI>(), nullptr);
  EXPECT_EQ(dynamic_cast<ExitConfirmUI*>(m->listBasePanels.back().get()), m->GetSubPanel<ExitConfirmUI>())
      << "the quit question draws over everything";
  EXPECT_NE(eng.Scenes().ActiveScene()->FindObjectOfType<Toast>(), nullptr);
  for (auto& p : m->listBasePanels) EXPECT_FALSE(p->IsOpen);
  EXPECT_FALSE(m->_IsPersistent);
}

TEST_F(HomeSceneBuilderTest, LoginReplyRunsTheHeadAndNickChannelsOfTheScene) {
  eng.Scenes().Register("HomeScene", [](engine::Scene& s) { HomeSceneBuilder::Build(s); });
  ASSERT_TRUE(eng.Scenes().LoadScene("HomeScene"));
  eng.Step(1.0f / 60.0f);
  int heads = 0, nicks = 0;
  UIManager::Instance->RegisterHeadRefresh([&] { ++heads; });
  UIManager::Instance->RegisterNickRefresh([&] { ++nicks; });
  // This object has no link to the scene. The reply gets to the manager through the static
  // headChanged and nickChanged, which building the scene has set, and each listener runs exactly
  // once.
  ServerPlayerData data;
  data.SetLoginData(std::make_shared<LoginResponce>());
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(nicks, 1);
}

}  // namespace
}  // namespace bd::test
