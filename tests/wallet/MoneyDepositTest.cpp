// The deposit panel and its waiting panel against a scripted game server: labels, the card form
// (expiry formatting, submit button, saved details), the PayPal bill through the payment page,
// the single success message and every failure path.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "WalletTestSupport.h"
#include "data/BillState.h"
#include "engine/core/Time.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "engine/platform/WebViewDesktop.h"
#include "competition/GameLobbyUI.h"
#include "engine/ui/Toggle.h"
#include "game/GameData.h"
#include "payments/CheckoutPage.h"
#include "persistence/PlayerInfo.h"
#include "wallet/MoneyDepositUI.h"
#include "wallet/WaitingDespositUI.h"
#include "wallet/WebViewPanel.h"

namespace bd::test {
namespace {

using Json = nlohmann::ordered_json;

const std::string kOrder = "0123456789abcdef0123456789abcdef";
constexpr const char* kPaid = "PAYMENT SUCCESSFUL";
constexpr const char* kFailed = "PAYMENT FAILED, PLEASE CHECK THE INFO";

// What the scripted server answers; read on its thread, so plain values behind a lock.
struct Script {
  std::mutex mu;
  std::string start = "url";  // "url", "no_url" or "error"
  int status = 3;             // paypal/status: -1 no status member, -2 error code
  double money = 12.5;
};

// Runs the real panels against a local server whose answers come from script. Opening and clicking
// happen on the test's thread, and frames pass only when the test runs the rig, so a test can look
// at the state between a call and the first frame after it.
class MoneyDepositTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    // Set before the client is built, so even its first request gets a scripted answer.
    server.SetReply([this](const Seen& s, httplib::Response& res) { Answer(s, res); });
    rig = std::make_unique<ClientRig>(server.Base());
    deposit = rig->Panel<MoneyDepositUI>();
    waiting = rig->Panel<WaitingDespositUI>();
    ASSERT_NE(deposit, nullptr);
    ASSERT_NE(waiting, nullptr);
    // The tests press buttons of the loaded page, which needs the desktop view's own type and not
    // just the general web view.
    view = dynamic_cast<engine::WebViewDesktop*>(deposit->panel_webview->webView());
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    // The client goes first, while the server and the script it talks to still exist.
    rig.reset();
    engine::Time::SetTimeScale(1);
    engine::Log::SetEcho(true);
  }

  std::string Site() const { return "http://127.0.0.1:" + std::to_string(server.Port()); }
  // Each reply starts as code 0 with empty data, and the matching path fills in or replaces it; an
  // unlisted path therefore gets an empty success. The page paths return early, since the last
  // line would overwrite their HTML with JSON.
  void Answer(const Seen& s, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(script.mu);
    Json reply = {{"code", 0}, {"data", Json::object()}, {"time", 1767225600}};
    if (s.path == "/api/paypal/start") {
      if (script.start == "error") reply = {{"code", 3002}, {"message", "no deposit of that amount"}};
      else if (script.start == "url") reply["data"] = {{"order_id", kOrder}, {"url", Site() + "/paypal/checkout?order_id=" + kOrder}};
      else reply["data"] = {{"order_id", kOrder}};
    } else if (s.path == "/api/paypal/status") {
      // Status -1 matches neither branch, so the client receives code 0 with no status member at
      // all.
      if (script.status == -2) reply = {{"code", 3001}, {"message", "no such order"}};
      else if (script.status >= 0)
        reply["data"] = {{"status", script.status}, {"order_id", kOrder}, {"balance", {{"money", script.money}, {"chips", 700}}}};
    } else if (s.path == "/api/stripe/charge") {
      // The balance of 30 differs from the 12.5 scripted for PayPal, so a test can tell which
      // reply set the money.
      reply["data"] = {{"status", 3}, {"order_id", ""}, {"balance", {{"money", 30}, {"chips", 700}}}};
    } else if (s.path == "/paypal/checkout") {
      res.set_content(server::CheckoutPage::Checkout(kOrder, std::string(48, 'a'), 1000), "text/html");
      return;
    } else if (s.path == "/paypal/return" || s.path == "/paypal/cancel") {
      res.set_content(server::CheckoutPage::Outcome("Payment complete", "Back to the game."), "text/html");
      return;
    }
    res.set_content(reply.dump(), "application/json");
  }
  // Compares the path alone; the query text is found in the request's target instead.
  int Hits(const std::string& path) {
    int n = 0;
    for (const auto& s : server.Requests()) n += s.path == path;
    return n;
  }
  // Returns a reference, so a test can also force the bill into a given state.
  DepositBill& Bill() { return rig->Api().DepositBill(); }
  // Opens the panel for charge id 2, which later shows up in the events and the log, and lets 0.7
  // s of frames pass before anything is checked.
  void Open(int amount = 10) {
    deposit->OpenUI(ChargeItem{2, 1, amount});
    rig->Run(0.7f);
  }
  // Clicks the PayPal button and waits for the payment page on screen.
  void PayPalUntilPage() {
    engine::Button* paypal = deposit->transform()->Find("paypal_btn")->gameObject()->GetComponent<engine::Button>();
    ASSERT_TRUE(paypal->Click());
    // Showing alone is not enough: the page's buttons are used next, so its load must have ended
    // too.
    ASSERT_TRUE(rig->Until([&] { return view->isShowing() && !view->loading(); }));
  }

  TempStores stores;
  Loopback server;
  Script script;
  EventLog events;
  // The three raw pointers below are looked up through this object in SetUp and are used only
  // until TearDown resets it.
  std::unique_ptr<ClientRig> rig;
  MoneyDepositUI* deposit = nullptr;
  WaitingDespositUI* waiting = nullptr;
  engine::WebViewDesktop* view = nullptr;
};

TEST_F(MoneyDepositTest, ShowsTheAmountAndTheBalanceItLeadsTo) {
  // The new balance is the current money plus the charge: 2.5 + 10 shows as $12.5, and after the
  // change below 0.1 + 10 shows as $10.1.
  GameData::SetMoney(2.5f);
  Open(10);
  EXPECT_TRUE(deposit->IsOpen);
  EXPECT_EQ(deposit->txt_deposit_amount_value->text(), "$10");
  EXPECT_EQ(deposit->txt_new_balance_value->text(), "$12.5");
  EXPECT_FALSE(deposit->panel_credit_card_input->activeSelf());
  EXPECT_EQ(events.Count("deposit_open", {{"id", 2}, {"amount", 10}}), 1);
  // The new-balance label follows the money balance while the panel is open.
  GameData::SetMoney(0.1f);
  EXPECT_EQ(deposit->txt_new_balance_value->text(), "$10.1");
}

TEST_F(MoneyDepositTest, SavedCardFillsTheFormAndTheSubmitButtonFollowsTheLastField) {
  // Stored before the panel opens, because opening is what reads the kept card into the form.
  PlayerInfo::SetCreditCardNumber("4242424242424242");
  PlayerInfo::SetCreditCardExpiration("12/29");
  ASSERT_FALSE(deposit->tgl_save_card->isOn()) << "the switch is off until the player turns it on";
  Open();
  EXPECT_TRUE(deposit->tgl_save_card->isOn()) << "a card kept on this device shows the switch on";
  EXPECT_EQ(deposit->input_card_number->text(), "4242424242424242");
  EXPECT_EQ(deposit->input_expiration->text(), "12/29");
  EXPECT_EQ(deposit->input_postal_code->text(), "");
  EXPECT_EQ(deposit->input_cvc->text(), "") << "the verification code is never kept";
  // Number and expiry are filled in, yet the button stays off: filling the form from storage does
  // not count as an edit. Typing the postal code then turns it on although the verification code
  // is still empty.
  EXPECT_FALSE(deposit->btn_submit->interactable());
  deposit->ShowCreditCardPanel(true);
  TypeInto(deposit->input_postal_code, "94103");
  EXPECT_TRUE(deposit->btn_submit->interactable());
  // The rule looks at the field edited last only.
  deposit->input_cvc->SetText("");
  TypeInto(deposit->input_cvc, "", true);
  EXPECT_FALSE(deposit->btn_submit->interactable());
}

TEST_F(MoneyDepositTest, ExpiryIsFormattedAsTypedAndDeletionIsLeftAlone) {
  Open();
  deposit->ShowCreditCardPanel(true);
  engine::InputField* expiry = deposit->input_expiration;
  expiry->ActivateInputField();
  std::vector<std::string> shown;
  // Inserted one character at a time, because the format is applied on each change. The third
  // digit brings the slash: 122 becomes 12/2, and the fourth gives 12/25.
  for (char c : std::string("1225")) {
    expiry->Insert(std::string(1, c));
    shown.push_back(expiry->text());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "12", "12/2", "12/25"}));
  // The caret must end up behind the added slash as well; four typed digits leave five characters.
  EXPECT_EQ(expiry->caretPosition(), 5);
  EXPECT_TRUE(deposit->btn_submit->interactable());
  expiry->Backspace();
  EXPECT_EQ(expiry->text(), "12/2") << "a deletion is not reformatted";
  // The remembered text has to follow a deletion too, not only typed characters.
  EXPECT_EQ(deposit->str_lastValue, "12/2");
  expiry->Backspace();
  EXPECT_EQ(expiry->text(), "12/");
}

TEST(ExpiryFormatTest, Examples) {
  struct Case {
    const char* typed;
    const char* result;  // null: the field keeps what was typed
  } cases[] = {
      {"1225", "12/25"}, {"526", "05/26"},  {"1026", "10/26"}, {"12/256", "12/25"}, {"0005", "05/"},
      {"12a", ""},       {"000", "0"},      {"1", nullptr},    {"12", nullptr},     {"1/2", nullptr},
      {"1126", "11/26"}, {"1326", "01/32"}, {"99999999999", ""},
  };
  // Having no result differs from an empty one: 12 gives none and stays as typed, while 12a gives
  // empty text. In 1326 the 13 is no month, so 1 is read as month 01 and 32 as the year, and the
  // last digit is dropped.
  for (const Case& c : cases) {
    auto r = MoneyDepositUI::FormatExpiration(c.typed);
    if (!c.result) {
      EXPECT_FALSE(r.has_value()) << c.typed;
    } else {
      EXPECT_EQ(r.value_or("<none>"), c.result) << c.typed;
    }
  }
}

TEST_F(MoneyDepositTest, ClosingWithTheCardFormOpenOnlyHidesTheForm) {
  Open();
  deposit->ShowCreditCardPanel(true);
  // Closing works one layer at a time. With the card form up, the first call hides the form and
  // leaves IsOpen true; only the second call, with the form gone, closes the panel.
  deposit->CloseUI();
  rig->Run(0.7f);
  EXPECT_FALSE(deposit->panel_credit_card_input->activeSelf());
  EXPECT_TRUE(deposit->IsOpen);
  deposit->CloseUI();
  rig->Run(0.7f);
  EXPECT_FALSE(deposit->IsOpen);
}

TEST_F(MoneyDepositTest, CardSubmitSavesToSecureStorageOnlyAndEndsFailed) {
  Open();
  EXPECT_FALSE(deposit->tgl_save_card->isOn()) << "nothing is kept unless the player asks";
  deposit->ShowCreditCardPanel(true);
  deposit->tgl_save_card->SetIsOn(true);
  TypeInto(deposit->input_card_number, "4000056655665556");
  TypeInto(deposit->input_expiration, "0731", false);
  TypeInto(deposit->input_cvc, "987");
  TypeInto(deposit->input_postal_code, "SW1A 1AA");
  EXPECT_EQ(deposit->input_expiration->text(), "07/31");
  // Submitting stores the card details and then finishes the bill as failed without sending a
  // charge. The checks below cover both halves.
  deposit->OnSubmitClick();
  rig->Run(0.7f);
  EXPECT_EQ(PlayerInfo::CreditCardNumber(), "4000056655665556");
  EXPECT_EQ(PlayerInfo::CreditCardExpiration(), "07/31");
  EXPECT_EQ(PlayerInfo::CreditCardPostalCode(), "SW1A 1AA");
  // Each key must be missing from the plain preferences as well as present in secure storage, so a
  // copy left in both places would fail.
  for (const char* key : {"CreditCardNumber", "CreditCardExpiration", "CreditCardPostalCode"}) {
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(key)) << key;
    EXPECT_TRUE(engine::SecureStorage::Current()->HasKey(key)) << key;
  }
  // The verification code is kept nowhere, sealed or not, and leaves the form.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("CreditCardCVC"));
  EXPECT_FALSE(engine::SecureStorage::Current()->HasKey("CreditCardCVC"));
  EXPECT_EQ(deposit->input_cvc->text(), "");
  EXPECT_EQ(Bill().state, BillState::Finish);
  EXPECT_EQ(rig->OpenMessage(), kFailed);
  EXPECT_FALSE(waiting->IsOpen);
  EXPECT_EQ(Hits("/api/stripe/charge"), 0) << "the card form charges nothing";

  // Turned off, the switch forgets the card kept before.
  deposit->tgl_save_card->SetIsOn(false);
  // The first submit emptied this field, so a new code is typed in to show that the second submit
  // does not keep it either.
  deposit->input_cvc->SetText("111");
  deposit->OnSubmitClick();
  for (const char* key : {"CreditCardNumber", "CreditCardExpiration", "CreditCardPostalCode", "CreditCardCVC"})
    EXPECT_FALSE(engine::SecureStorage::Current()->HasKey(key)) << key;
}

TEST_F(MoneyDepositTest, AVerificationCodeKeptByAnEarlierVersionIsDropped) {
  // Planted in both stores before opening; the panel has to clear them on opening, without any
  // submit.
  engine::SecureStorage::Current()->SetString("CreditCardCVC", "321");
  engine::PlayerPrefs::SetString("CreditCardCVC", "321");
  Open();
  EXPECT_FALSE(engine::SecureStorage::Current()->HasKey("CreditCardCVC"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("CreditCardCVC"));
}

TEST_F(MoneyDepositTest, PayPalThroughThePageEndsInOneSuccess) {
  GameData::SetMoney(2.5f);
  Open();
  PayPalUntilPage();
  // At this point the order id from the start reply is held as the client secret and the bill
  // waits for the payer to leave the page.
  EXPECT_EQ(Bill().state, BillState::SDK_Wait);
  EXPECT_EQ(Bill().ClientSecret, kOrder);
  EXPECT_FALSE(waiting->IsOpen) << "the page is on screen";
  EXPECT_EQ(view->page().title, "Bladeduel sandbox checkout");
  const auto start = server.Requests();
  bool sawStart = false;
  for (const auto& s : start)
    if (s.path == "/api/paypal/start") {
      sawStart = true;
      EXPECT_NE(s.target.find("amount=10"), std::string::npos) << s.target;
    }
  EXPECT_TRUE(sawStart);

  // The return address hides the page at its load begin, before anything of it is shown.
  bool shownAgain = false;
  // Added after the checkout page has loaded, so it sees only the loads that follow Pay. It stays
  // false as long as the view is hidden whenever one of those finishes.
  view->onPageFinished.AddListener([&](engine::WebView* v, bool, const std::string&) { shownAgain |= v->isShowing(); });
  ASSERT_TRUE(view->ChoiceButton("Pay")->Click());
  ASSERT_TRUE(rig->Until([&] { return Bill().state == BillState::Finish; }));
  rig->Run(0.7f);
  EXPECT_FALSE(view->isShowing());
  EXPECT_FALSE(shownAgain);
  EXPECT_EQ(rig->OpenMessage(), kPaid);
  EXPECT_FALSE(deposit->IsOpen);
  // Both balances come from the status reply. The money would also be 2.5 + 10 if added up
  // locally, but the 700 gold is found only in the server's answer.
  EXPECT_FLOAT_EQ(GameData::Money(), 12.5f);
  EXPECT_EQ(GameData::Gold(), 700);
  EXPECT_EQ(events.Count("deposit", {{"result", "succeeded"}}), 1);
  EXPECT_EQ(Hits("/api/paypal/status"), 1);

  // A late close of the page asks nothing more and shows nothing more.
  deposit->OnWebviewClosed();
  rig->Run(0.5f);
  EXPECT_EQ(Hits("/api/paypal/status"), 1);
  EXPECT_EQ(events.Count("deposit", {{"result", "succeeded"}}), 1);
}

TEST_F(MoneyDepositTest, CloseAndReturnTogetherShowOneSuccess) {
  Open();
  PayPalUntilPage();
  // Both ways of leaving the page ask before either answer is in.
  deposit->OnWebviewLoadBegin(Site() + "/paypal/return?order_id=" + kOrder);
  deposit->OnWebviewClosed();
  // Waits for both status requests to arrive and for no answer to be outstanding. Checking earlier
  // could miss a second success caused by the later answer.
  ASSERT_TRUE(rig->Until([&] { return Hits("/api/paypal/status") == 2 && engine::HttpClient::Find()->Pending() == 0; }));
  rig->Run(0.7f);
  EXPECT_EQ(events.Count("deposit", {{"result", "succeeded"}}), 1);
  EXPECT_EQ(events.Count("deposit", {{"result", "failed"}}), 0);
  EXPECT_EQ(rig->OpenMessage(), kPaid);
}

TEST_F(MoneyDepositTest, CancelAddressAsksTheServerWhichDecides) {
  // The page's Cancel button does not settle the result by itself: the client still asks for the
  // status, and this answer makes the bill fail. After a failure the deposit panel stays open,
  // unlike after a success.
  script.status = 2;  // cancelled
  Open();
  PayPalUntilPage();
  ASSERT_TRUE(view->ChoiceButton("Cancel")->Click());
  ASSERT_TRUE(rig->Until([&] { return Bill().state == BillState::Finish; }));
  rig->Run(0.7f);
  EXPECT_EQ(rig->OpenMessage(), kFailed);
  EXPECT_TRUE(deposit->IsOpen);
  EXPECT_FALSE(view->isShowing());
}

TEST_F(MoneyDepositTest, FailurePaths) {
  struct Case {
    const char* name;
    std::string start;
    int status;
    bool failed;       // the failure message shows and the bill is finished
    bool waitingOpen;  // the waiting panel is left up for the player to cancel
  } cases[] = {
      {"start refused", "error", 3, true, false},
      {"start without an address", "no_url", 3, false, true},
      {"status refused", "url", -2, true, false},
      {"status not paid", "url", 1, true, false},
      // The return page's load closes the waiting panel; the bill stays open.
      {"status without status", "url", -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The server's thread reads these fields while answering, so changes between cases need the
      // same lock.
      std::lock_guard<std::mutex> lock(script.mu);
      script.start = c.start;
      script.status = c.status;
    }
    // The event log keeps growing over all cases, so each one is judged by the difference from
    // this count.
    const int failedBefore = events.Count("deposit", {{"result", "failed"}});
    // A message left from the case before would otherwise be read as this case's message, and two
    // cases expect none.
    if (MessageBoxUI* box = rig->Panel<MessageBoxUI>(); box->IsOpen) box->CloseUI();
    Open();
    deposit->OnClickPaypalBtn();
    // The other two start answers give no address, so no page comes up and there is nothing to
    // press.
    if (c.start == "url") {
      ASSERT_TRUE(rig->Until([&] { return view->isShowing() && !view->loading(); }));
      ASSERT_TRUE(view->Choose("Pay"));
    }
    // Waits for the network and the page to go idle and not for a finished bill, because two of
    // the cases leave the bill unfinished.
    ASSERT_TRUE(rig->Until([&] { return engine::HttpClient::Find()->Pending() == 0 && !view->loading(); }));
    rig->Run(0.7f);
    EXPECT_EQ(events.Count("deposit", {{"result", "failed"}}) - failedBefore, c.failed ? 1 : 0);
    EXPECT_EQ(rig->OpenMessage(), c.failed ? kFailed : "");
    if (c.failed) {
      EXPECT_EQ(Bill().state, BillState::Finish);
    }
    EXPECT_EQ(waiting->IsOpen, c.waitingOpen);
    EXPECT_EQ(events.Count("deposit", {{"result", "succeeded"}}), 0);
    // Both panels are closed so that the next case starts from the same state, including the case
    // that leaves the waiting panel up.
    waiting->CloseUI();
    deposit->CloseUI();
    rig->Run(0.7f);
  }
}

TEST_F(MoneyDepositTest, LeavingThePanelWithThePageUpHidesItAndAsks) {
  script.status = 1;  // still waiting for the payer
  Open();
  PayPalUntilPage();
  // With the payment page up, closing the panel counts as leaving the page. The view is hidden
  // within the call, before any frame runs, and the status request follows; status 1 is not paid,
  // so the bill ends as failed.
  deposit->CloseUI();
  EXPECT_FALSE(view->isShowing());
  ASSERT_TRUE(rig->Until([&] { return Bill().state == BillState::Finish; }));
  rig->Run(0.7f);
  EXPECT_FALSE(deposit->IsOpen);
  EXPECT_EQ(rig->OpenMessage(), kFailed);
  EXPECT_EQ(Hits("/api/paypal/status"), 1);
}

TEST_F(MoneyDepositTest, TheLobbyShopOpensThisPanel) {
  // The lobby reaches the panel through this callable, so it has to be set once the client is up.
  ASSERT_TRUE(GameLobbyUI::openDeposit);
  GameLobbyUI::openDeposit(ChargeItem{4, 1, 50});
  rig->Run(0.7f);
  EXPECT_TRUE(deposit->IsOpen);
  EXPECT_EQ(deposit->txt_deposit_amount_value->text(), "$50");
}

TEST_F(MoneyDepositTest, ConfirmedCardChargeAsksTheServerOnlyFromTheSdkWait) {
  // A recognisable value, looked for later in the request, where it must appear, and in the log,
  // where it must not.
  PlayerInfo::SetChargeClientSecret("cs_test_secret");
  Open();
  // Any other state: nothing beyond the log.
  Bill().state = BillState::Init;
  deposit->OnDepositSuccessCallBack();
  rig->Run(0.3f);
  EXPECT_EQ(Hits("/api/stripe/charge"), 0);

  Bill().state = BillState::SDK_Wait;
  LogCapture logs;
  deposit->OnDepositSuccessCallBack();
  // The state moves on inside the call, before any frame or answer, so a second callback would no
  // longer find the SDK wait.
  EXPECT_EQ(Bill().state, BillState::Server_Wait);
  EXPECT_TRUE(logs.Contains("Iap_2_succeed"));
  ASSERT_TRUE(rig->Until([&] { return Bill().state == BillState::Finish; }));
  rig->Run(0.7f);
  bool secretSent = false;
  for (const auto& s : server.Requests())
    if (s.path == "/api/stripe/charge") secretSent |= s.target.find("client_secret=cs_test_secret") != std::string::npos;
  EXPECT_TRUE(secretSent);
  EXPECT_EQ(rig->OpenMessage(), kPaid);
  EXPECT_FLOAT_EQ(GameData::Money(), 30);
  for (const auto& line : logs.lines) EXPECT_EQ(line.find("cs_test_secret"), std::string::npos) << line;
}

TEST_F(MoneyDepositTest, WaitingCancelButtonShowsAfterTheDelayInRealTime) {
  engine::GameObject* cancel = waiting->obj_close_btn;
  ASSERT_NE(cancel, nullptr);
  // With the scale at 0 game time stands still, so the button can appear only if the delay uses
  // real time. TearDown sets the scale back.
  engine::Time::SetTimeScale(0);  // a paused game must not hold the button back
  waiting->OpenUI(15);
  rig->Frame();
  EXPECT_FALSE(cancel->activeSelf());
  rig->Run(10);
  EXPECT_FALSE(cancel->activeSelf());
  // Closed and opened again within the delay: the first timer still shows it on time.
  waiting->CloseUI();
  waiting->OpenUI(15);
  EXPECT_FALSE(cancel->activeSelf());
  // 10 s and 5.2 s make 15.2 s since the first opening but only 5.2 s since the second, so the
  // button can only have come from the first timer.
  rig->Run(5.2f);
  EXPECT_TRUE(cancel->activeSelf());
  // Its button closes the panel.
  ASSERT_TRUE(cancel->GetComponent<engine::Button>()->Click());
  rig->Frame();
  EXPECT_FALSE(waiting->IsOpen);
}

}  // namespace
}  // namespace bd::test
