// A real cash-out from start to end: a bot run makes a guest; on that device the player binds an
// e-mail and deposits $10 through the sandbox checkout (the app's own panels, driven here), the
// headless bot wins money in a cash room, the player cashes out $5 in the withdrawal panel, the operator approves the payout in the
// console in headless Chromium, and the player's cash history shows it paid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ClientProcess.h"
#include "GameServer.h"
#include "accounts/PasswordHasher.h"
#include "engine/platform/DeviceId.h"
#include "engine/platform/WebViewDesktop.h"
#include "game/GameData.h"
#include "util/Crypto.h"
#include "wallet/MoneyDepositUI.h"
#include "wallet/MoneyWithdrawUI.h"
#include "wallet/WalletTestSupport.h"
#include "wallet/WebViewPanel.h"

namespace bd::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

constexpr const char* kEmail = "cash.bot@example.com";
constexpr const char* kPassword = "Blade-Duel-2026!";
constexpr const char* kOperatorPassword = "console-operator-pass";

class CashOutE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    static std::atomic<int> n{0};
    base = fs::temp_directory_path() / ("bd_cash_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::create_directories(base);
    ASSERT_TRUE(server::Crypto::Init());
    server::ServerOptions o;
    o.dbPath = (base / "server.db").string();
    o.quiet = true;
    o.configOverrides = {
        {"accounts", {{"pwhash_opslimit", 1}, {"pwhash_memlimit", 8192}}},
        // A house rival that scores next to nothing, so the bot's cash duel is a win.
        {"house_rules", {{"score_min", 0}, {"score_max", 1}}},
        // The test checkout stands in for the payment provider, as in the embedded server.
        {"payments", {{"sandbox_checkout", true}}},
        {"admin", {{"password_hash", server::PasswordHasher(1, 8192).Hash(kOperatorPassword)}}}};
    ASSERT_TRUE(gameServer.Start(o)) << gameServer.LastError();
  }
  void TearDown() override {
    gameServer.Stop();
    if (!std::getenv("BD_KEEP_E2E")) fs::remove_all(base);
    engine::Log::SetEcho(true);
  }
  // The last cash history the panel showed holds exactly our $5 payout in `state`. The same
  // request within one second gets the server's stored first reply, so it is asked again, once a
  // second, for a while.
  static bool HistoryShows(ClientRig& rig, EventLog& events, MoneyWithdrawUI* panel, const std::string& state) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      const int before = events.Count("cash_history");
      panel->RefreshHistory();
      if (!rig.Until([&] { return events.Count("cash_history") > before; })) return false;
      for (auto it = events.events.rbegin(); it != events.events.rend(); ++it) {
        if ((*it)["event"] != "cash_history") continue;
        const Json& list = (*it)["list"];
        if (list.size() == 1 && list[0]["state"] == state && list[0]["amount_cents"] == 500) return true;
        break;
      }
      std::this_thread::sleep_for(1s);
    }
    return false;
  }
  std::vector<std::string> BotArgs(const fs::path& folder, int room) const {
    return {"--headless", "--bot", "--json", "--server", gameServer.ApiBaseUrl(), "--analytics",
            gameServer.AnalyticsBaseUrl(), "--data-dir", folder.string(), "--room", std::to_string(room),
            "--time-scale", "4", "--matches", "1"};
  }
  std::string Site() const { return "http://127.0.0.1:" + std::to_string(gameServer.Port()); }

  fs::path base;
  server::GameServer gameServer;
};

TEST_F(CashOutE2ETest, DepositWinCashOutApproveAndSeeItPaid) {
  const fs::path player = base / "player";
  // A bot run makes the player: a guest who plays one gold duel.
  ClientProcess first(BotArgs(player, 2));
  ASSERT_TRUE(first.Started());
  ASSERT_EQ(first.Wait(240s), 0);
  {
    // On the same device the guest binds an e-mail and deposits $10 in the sandbox checkout.
    DataFolder folder(player, false);
    ClientRig rig(gameServer.ApiBaseUrl(), nullptr, engine::DeviceId::Get());
    ASSERT_TRUE(rig.StartUp());
    ASSERT_EQ(rig.Api().PlayerData().PlayerID(), 1) << "the bot's guest, the server's only player";
    AccountUI* account = AccountFromMenu(rig, true, kEmail, kPassword);
    ASSERT_TRUE(account->btn_submit->Click());
    ASSERT_TRUE(rig.Until([&] { return rig.Api().PlayerData().PlayerEmail() == kEmail; }));
    rig.Run(0.7f);

    std::optional<ChargeItem> ten;
    for (const auto& c : rig.Api().ConfigMgr().ConfigData()->charge)
      if (c.amount == 10) ten = c;
    ASSERT_TRUE(ten);
    MoneyDepositUI* deposit = rig.Panel<MoneyDepositUI>();
    deposit->OpenUI(*ten);
    rig.Run(0.7f);
    ASSERT_TRUE(FindUnder<engine::Button>(deposit, "paypal_btn")->Click());
    auto* view = dynamic_cast<engine::WebViewDesktop*>(deposit->panel_webview->webView());
    ASSERT_TRUE(rig.Until([&] { return view->isShowing() && view->ChoiceButton("Pay"); }));
    ASSERT_TRUE(view->ChoiceButton("Pay")->Click());
    EXPECT_EQ(TakeMessage(rig), "PAYMENT SUCCESSFUL");
    ASSERT_FLOAT_EQ(GameData::Money(), 10);
  }

  // The bot plays the $2 cash duel on the same data folder, signed in with the bound account.
  ClientProcess bot(BotArgs(player, 5));
  ASSERT_TRUE(bot.Started());
  ASSERT_EQ(bot.Wait(240s), 0);
  ASSERT_FALSE(bot.Events("balance").empty());
  EXPECT_DOUBLE_EQ(bot.Events("balance").back()["money"].get<double>(), 11.0) << "$10 - $2 fee + $3 reward";

  {
    // Back in the app: cash out $5 to the PayPal e-mail.
    DataFolder folder(player, false);
    EventLog events;
    ClientRig rig(gameServer.ApiBaseUrl());
    ASSERT_TRUE(rig.StartUp());
    ASSERT_EQ(rig.Api().PlayerData().PlayerEmail(), kEmail);
    ASSERT_FLOAT_EQ(GameData::Money(), 11);
    MoneyWithdrawUI* withdraw = rig.Panel<MoneyWithdrawUI>();
    withdraw->OpenUI();
    rig.Run(0.7f);
    TypeInto(withdraw->input_withdraw_amount, "5");
    ASSERT_TRUE(withdraw->btn_next->Click());
    ASSERT_TRUE(withdraw->obj_withdraw_tips->activeSelf());
    EXPECT_EQ(withdraw->input_wallet_email->text(), kEmail) << "the account's e-mail is offered";
    ASSERT_TRUE(withdraw->btn_confirm->Click());
    ASSERT_TRUE(rig.Until([&] { return events.Count("cash_out") > 0; }));
    ASSERT_EQ(events.Count("cash_out", {{"result", "pending"}, {"amount_cents", 500}}), 1);
    EXPECT_FLOAT_EQ(GameData::Money(), 6);
    EXPECT_TRUE(HistoryShows(rig, events, withdraw, "pending"));
    EXPECT_NE(withdraw->txt_cash_history->text().find("PENDING"), std::string::npos);

    // The operator approves it in the console, in headless Chromium.
    const fs::path artefacts = fs::path(BD_BIN_DIR).parent_path() / "test-artefacts";
    fs::create_directories(artefacts);
    const fs::path shot = artefacts / "console-overview.png";
    fs::remove(shot);
    const std::string script = std::string(BD_TEST_FIXTURES) + "/../browser/console_operator.py";
    const std::string command = "BD_OPERATOR_PASSWORD='" + std::string(kOperatorPassword) +
                                "' timeout 180 /usr/bin/python3 '" + script + "' --base " + Site() + " --email " +
                                kEmail + " --screenshot '" + shot.string() + "' > '" + (base / "browser.log").string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream log(base / "browser.log");
    const std::string output{std::istreambuf_iterator<char>(log), {}};
    ASSERT_EQ(status, 0) << "the operator's round in Chromium failed:\n" << output;
    ASSERT_TRUE(fs::exists(shot));
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    // The player's cash history shows it paid.
    ASSERT_TRUE(HistoryShows(rig, events, withdraw, "paid"));
    EXPECT_NE(withdraw->txt_cash_history->text().find("PAID"), std::string::npos);
    EXPECT_FLOAT_EQ(GameData::Money(), 6) << "paying changes no balance";
  }
}

}  // namespace
}  // namespace bd::test
