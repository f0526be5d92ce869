// The wallet and account screens as drawn: each one is rendered offscreen at 540 x 960 and
// checked where its main parts must be (the house colours of its buttons, values and page).
// With BD_SCREENSHOT_DIR set, the frames are also written there as PNG for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "account/AccountUI.h"
#include "account/InputUserInfo.h"
#include "account/LobbyMenuUI.h"
#include "account/SettingUI.h"
#include "engine/platform/WebViewDesktop.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/SdlOffscreenRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIStyle.h"
#include "game/GameData.h"
#include "payments/CheckoutPage.h"
#include "wallet/MoneyDepositUI.h"
#include "wallet/ScreenKit.h"
#include "wallet/MoneyWithdrawUI.h"
#include "wallet/WaitingDespositUI.h"
#include "wallet/WalletTestSupport.h"
#include "wallet/WebViewPanel.h"

namespace bd::test {
namespace {

using engine::Color;
using engine::UIStyle;

// Each test opens panels on the rig, calls Shoot to turn the scenes into pixels, then reads them
// back with At, Near and Any. The loopback server answers the client's requests, so no real back
// end is involved.
class ScreensLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    std::string error;
    renderer = engine::SdlOffscreenRenderer::Create(540, 960, &error);
    // A skip here leaves SetUp early with rig still null. The test body is not run, but TearDown
    // is, and its reset of an empty pointer does nothing.
    if (!renderer) GTEST_SKIP() << "no offscreen drawing here: " << error;
    // The PayPal start reply hands out a link back to this same server, so the client's next
    // request gets the checkout page. The order id must be the same in the reply, the link and the
    // page.
    server.SetReply([this](const Seen& s, httplib::Response& res) {
      if (s.path == "/paypal/checkout") {
        res.set_content(server::CheckoutPage::Checkout("0123456789abcdef0123456789abcdef", std::string(48, 'a'), 1000), "text/html");
      } else if (s.path == "/api/paypal/start") {
        nlohmann::ordered_json j = {{"code", 0},
                                    {"data", {{"order_id", "0123456789abcdef0123456789abcdef"},
                                              {"url", "http://127.0.0.1:" + std::to_string(server.Port()) +
                                                          "/paypal/checkout?order_id=0123456789abcdef0123456789abcdef"}}}};
        res.set_content(j.dump(), "application/json");
      } else {
        // Any other request succeeds with an empty data object.
        res.set_content(R"({"code":0,"data":{}})", "application/json");
      }
    });
    rig = std::make_unique<ClientRig>(server.Base());
    auto login = std::make_shared<LoginResponce>();
    login->user_id = 7;
    login->name = "Player7";
    login->head_index = 2;
    login->balance = std::make_shared<BalanceData>();
    // The login data is put in place directly, so the screens find a player without a login
    // exchange.
    rig->Api().PlayerData().SetLoginData(login);
    GameData::SetMoney(12.5f);
  }
  void TearDown() override {
    // The client goes before the echo comes back on, so what it logs while shutting down stays
    // quiet. The server member is still alive at this point.
    rig.reset();
    engine::Log::SetEcho(true);
  }

  // Draws the current frame; written out as `name`.png when asked for.
  void Shoot(const std::string& name) {
    // The client runs on for a while first, so a change made just before the call has frames in
    // which to reach the picture.
    rig->Run(0.7f);
    engine::DrawList frame;
    scenes.Build(frame, engine::Screen::width(), engine::Screen::height());
    // Drawing happens with or without the screenshot directory, because At reads its pixels from
    // the renderer.
    renderer->Draw(frame);
    if (const char* dir = std::getenv("BD_SCREENSHOT_DIR")) {
      std::filesystem::create_directories(dir);
      renderer->SaveScreenshot(std::string(dir) + "/" + name + ".png");
    }
  }
  // The pixel under a canvas point (1080 x 1920 reference, from the centre, y up).
  uint32_t At(float x, float y) const {
    // The frame is half the reference size, hence the 0.5, and pixel rows count downwards, hence
    // the minus. The point (-300, 130) becomes pixel (270 - 150, 480 - 65) = (120, 415).
    return renderer->PixelAt(static_cast<int>(270 + x * 0.5f), static_cast<int>(480 - y * 0.5f));
  }
  // Compares red, green and blue separately, with red in bits 16 to 23 of the pixel. A channel of
  // 0.5 becomes 127, so by default 103 to 151 passes.
  static bool Near(uint32_t rgb, Color c, int tolerance = 24) {
    auto ch = [](uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFF); };
    return std::abs(ch(rgb, 16) - static_cast<int>(c.r * 255)) <= tolerance &&
           std::abs(ch(rgb, 8) - static_cast<int>(c.g * 255)) <= tolerance &&
           std::abs(ch(rgb, 0) - static_cast<int>(c.b * 255)) <= tolerance;
  }
  // Whether some pixel of the canvas box (centre, size) has the colour: text glyphs.
  bool Any(float cx, float cy, float w, float h, Color c) const {
    // A step of 2 canvas units is one pixel, so thin strokes are not stepped over. The tolerance
    // is wider than the default because glyph edges blend with what is behind them.
    for (float x = cx - w / 2; x <= cx + w / 2; x += 2)
      for (float y = cy - h / 2; y <= cy + h / 2; y += 2)
        if (Near(At(x, y), c, 40)) return true;
    return false;
  }

  Loopback server;
  TempStores stores;
  std::unique_ptr<engine::SdlOffscreenRenderer> renderer;
  engine::SceneRenderer scenes;
  std::unique_ptr<ClientRig> rig;
};

TEST_F(ScreensLookTest, DepositAndItsCardForm) {
  MoneyDepositUI* deposit = rig->Panel<MoneyDepositUI>();
  deposit->OpenUI(ChargeItem{2, 1, 10});
  Shoot("deposit");
  EXPECT_TRUE(Near(At(-300, 130), UIStyle::kPrimary)) << "PayPal button";
  // Text leaves gaps, so a single point could miss the glyphs; the box is searched for one pixel
  // of the right colour instead.
  EXPECT_TRUE(Any(300, 640, 240, 80, UIStyle::kMoney)) << "the green deposit amount";
  EXPECT_TRUE(Any(300, 480, 240, 80, UIStyle::kText)) << "the new balance";

  deposit->ShowCreditCardPanel(true);
  Shoot("deposit_card_empty");
  // The same point is read again after typing, so the two checks together show that the card
  // number is what lights the button.
  EXPECT_FALSE(Near(At(-300, -350), UIStyle::kPrimary)) << "submit button dimmed while nothing is typed";
  TypeInto(deposit->input_card_number, "4242424242424242");
  Shoot("deposit_card");
  EXPECT_TRUE(Near(At(-300, -350), UIStyle::kPrimary)) << "submit button";
  EXPECT_TRUE(Near(At(300, 360), UIStyle::kField)) << "card number field";
}

TEST_F(ScreensLookTest, PaymentPageAndWaiting) {
  MoneyDepositUI* deposit = rig->Panel<MoneyDepositUI>();
  deposit->OpenUI(ChargeItem{2, 1, 10});
  // The deposit screen gets its own frames before the waiting panel opens over it.
  rig->Run(0.7f);
  rig->Panel<WaitingDespositUI>()->OpenUI(15);
  Shoot("deposit_waiting");
  EXPECT_FALSE(Near(At(0, 130), UIStyle::kPrimary)) << "the veil darkens what lies under it";
  EXPECT_TRUE(Near(At(300, 250), UIStyle::kPanel)) << "the waiting box";

  deposit->OnClickPaypalBtn();
  auto* view = dynamic_cast<engine::WebViewDesktop*>(deposit->panel_webview->webView());
  // The start request and the page load take several frames, so wait for both the page and its
  // button. This has to be an ASSERT, since the lines below dereference the button.
  ASSERT_TRUE(rig->Until([&] { return view->isShowing() && view->ChoiceButton("Pay"); }));
  Shoot("deposit_paypal_page");
  // The page's first choice is the primary button; the page covers the panel's own buttons.
  engine::RectTransform* pay = view->ChoiceButton("Pay")->gameObject()->GetComponent<engine::RectTransform>();
  engine::Vec2 corners[4];
  pay->GetWorldCorners(corners);
  // Corners 0 and 2 are diagonal opposites, so their midpoint is the button's centre. The result
  // is already in screen pixels and goes to PixelAt directly, without the conversion in At.
  engine::Vec2 centre = engine::Canvas::WorldToScreen((corners[0] + corners[2]) * 0.5f);
  // Sampled 100 pixels left of the centre, to land on the button's face and not on its caption.
  EXPECT_TRUE(Near(renderer->PixelAt(static_cast<int>(centre.x) - 100, static_cast<int>(centre.y)), UIStyle::kPrimary));
  EXPECT_TRUE(Near(At(-485, 880), ScreenKit::kSecondary)) << "the header's back button stays reachable";
}

TEST_F(ScreensLookTest, WithdrawAndItsTips) {
  MoneyWithdrawUI* withdraw = rig->Panel<MoneyWithdrawUI>();
  withdraw->OpenUI();
  // An amount below the 12.5 set in SetUp, with which the next button is expected to be enabled.
  TypeInto(withdraw->input_withdraw_amount, "5");
  Shoot("withdraw");
  EXPECT_TRUE(Any(0, 570, 300, 90, UIStyle::kMoney)) << "the balance";
  EXPECT_TRUE(Near(At(-300, -160), UIStyle::kPrimary)) << "next button, enabled";
  withdraw->OnSubmitBtnClick();
  Shoot("withdraw_tips");
  EXPECT_TRUE(Near(At(-200, -260), UIStyle::kPrimary)) << "the tips page's button";
}

TEST_F(ScreensLookTest, AccountProfileMenuAndSettings) {
  AccountUI* account = rig->Panel<AccountUI>();
  account->OpenUI(AccountUIType::BandingEmail);
  Shoot("account");
  EXPECT_TRUE(Near(At(300, 230), UIStyle::kField)) << "e-mail field";
  EXPECT_FALSE(Near(At(-300, -200), UIStyle::kPrimary)) << "save button dimmed while empty";
  TypeInto(account->input_account, "player@example.com");
  TypeInto(account->input_password, "secret");
  Shoot("account_filled");
  EXPECT_TRUE(Near(At(-300, -200), UIStyle::kPrimary)) << "save button";
  // Each screen is closed before the next one opens, so that it cannot cover the points sampled
  // there.
  rig->Panel<AccountUI>()->CloseUI();

  rig->Panel<InputUserInfo>()->OpenUI();
  Shoot("profile");
  EXPECT_TRUE(Near(At(-300, -280), UIStyle::kPrimary)) << "play button";
  rig->Panel<InputUserInfo>()->CloseUI();

  LobbyMenuUI* menu = rig->Panel<LobbyMenuUI>();
  menu->OpenUI();
  Shoot("menu");
  EXPECT_TRUE(Near(At(-300, 600), UIStyle::kPrimary)) << "account button";
  // Fails only when the point shows the panel colour and is also more than 40 away from the
  // backdrop in some channel.
  EXPECT_TRUE(Near(At(500, 0), PanelKit::kBackdrop, 40) || !Near(At(500, 0), UIStyle::kPanel)) << "veil beside the menu";
  menu->OnOpenAccountLayer();
  Shoot("menu_account_guest");
  EXPECT_TRUE(Near(At(-300, 330), UIStyle::kPrimary)) << "save account button";
  menu->OpenSubLayer(LobbyMenuUI::kSetting);
  Shoot("menu_settings");
  menu->CloseUI();

  // This box is reached through its static pointer and not through the rig, so the instance must
  // already exist by now.
  SettingUI::intance->showUI();
  Shoot("settings");
  EXPECT_TRUE(Near(At(300, -90), ScreenKit::kSecondary)) << "contact button";
  EXPECT_TRUE(Near(At(0, 300), UIStyle::kPanel, 30)) << "the settings box";
}

}  // namespace
}  // namespace bd::test
