/*
 * Runs the deposit panel from the chosen shop amount to the payment's outcome. The server answers
 * a payment request with a page address, the web view shows that page, and the bill's state
 * records whether the payment waits on the page, waits on the server or is finished. When the page
 * ends, the game server is asked for the outcome, and it reaches the panel through static hooks
 * that the last panel to start has installed. Callbacks hold a handle instead of the panel itself,
 * so a late answer finds nothing once the panel is destroyed.
 */
#include "wallet/MoneyDepositUI.h"

#include <algorithm>

#include "competition/GameLobbyUI.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/WebViewAddress.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/GameData.h"
#include "net/APIManager.h"
#include "net/JsonTool.h"
#include "net/NetworkManager.h"
#include "persistence/PlayerInfo.h"
#include "sdk/TrackerManager.h"
#include "ui/MessageBoxUI.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"
#include "util/GameTool.h"
#include "wallet/FloatText.h"
#include "wallet/WaitingDespositUI.h"
#include "wallet/WebViewPanel.h"

namespace bd {

using engine::AppEvents;

namespace {

MessageBoxUI* MessageBox() {
  UIManager* ui = UIManager::Instance;
  return ui ? ui->GetSubPanel<MessageBoxUI>() : nullptr;
}

// Null while there is no game-server client. A bill that is not null therefore also proves
// APIManager::Instance is set, which later methods rely on.
DepositBill* Bill() { return APIManager::Instance ? &APIManager::Instance->DepositBill() : nullptr; }

}  // namespace

void MoneyDepositUI::ResolveReferences() {
  engine::Transform* root = transform();
  GameTool::InitializeCompont(txt_deposit_amount_value, root, "amount_bg/deposit_amount_value");
  GameTool::InitializeCompont(txt_new_balance_value, root, "amount_bg/new_balance_value");
  GameTool::InitializeSceneObject(panel_credit_card_input, root, "obj_credit_card");
  GameTool::InitializeCompont(input_card_number, root, "obj_credit_card/input_card_number");
  GameTool::InitializeCompont(input_expiration, root, "obj_credit_card/input_expiration");
  GameTool::InitializeCompont(input_cvc, root, "obj_credit_card/input_CVC");
  GameTool::InitializeCompont(input_postal_code, root, "obj_credit_card/input_postal_code");
  GameTool::InitializeCompont(tgl_save_card, root, "obj_credit_card/tgl_save_card");
  GameTool::InitializeCompont(btn_submit, root, "obj_credit_card/submit_btn");
  GameTool::InitializeCompont(panel_webview, root, "webview_panel");
  // All four inputs must be present before a listener is added; until then a later call tries
  // again. Once wired_ is set, the calls from both Awake and Init cannot add the listeners twice,
  // which would run each handler twice per event.
  if (wired_ || !input_card_number || !input_expiration || !input_cvc || !input_postal_code) return;
  wired_ = true;
  auto self = handle<MoneyDepositUI>();
  auto editEnd = [self](const std::string& text) {
    if (MoneyDepositUI* p = self.get()) p->OnInputEditEnd(text);
  };
  input_card_number->onEndEdit.AddListener(editEnd);
  input_cvc->onEndEdit.AddListener(editEnd);
  input_postal_code->onEndEdit.AddListener(editEnd);
  input_expiration->onValueChanged.AddListener([self](const std::string& text) {
    if (MoneyDepositUI* p = self.get()) p->OnInputValueChangeExpiration(text);
  });
}

void MoneyDepositUI::Awake() { ResolveReferences(); }

void MoneyDepositUI::Init() {
  ResolveReferences();
  LayerBase::Init();
  auto self = handle<MoneyDepositUI>();
  if (UIManager* ui = UIManager::Instance)
    ui->RegisterMoneyRefresh([self] {
      if (MoneyDepositUI* p = self.get(); p && p->IsOpen) p->RefreshBalance();
    }, this);
  // The lobby's shop opens the deposit of this scene.
  GameLobbyUI::openDeposit = [self](const ChargeItem& item) {
    if (MoneyDepositUI* p = self.get()) p->OpenUI(item);
  };
}

void MoneyDepositUI::Start() {
  if (panel_webview) {
    auto self = handle<MoneyDepositUI>();
    panel_webview->webview_closed_callback = [self] {
      if (MoneyDepositUI* p = self.get()) p->OnWebviewClosed();
    };
    panel_webview->webview_load_begin_callback = [self](const std::string& url) {
      if (MoneyDepositUI* p = self.get()) p->OnWebviewLoadBegin(url);
    };
    panel_webview->webview_load_completed_callback = [self](const std::string& url, bool ok, const std::string& e) {
      if (MoneyDepositUI* p = self.get()) p->OnWebviewLoadCompleted(url, ok, e);
    };
    panel_webview->webview_should_close_callback = [self](const std::string& url) {
      MoneyDepositUI* p = self.get();
      return p ? p->CheckWebViewShouldClose(url) : false;
    };
    panel_webview->CloseWebview();
  }
  paypal_order_id.clear();
  InstallServerHooks();
}

void MoneyDepositUI::OnDestroy() {
  // The game-server client outlives the scene: leave it nothing that points here, unless the
  // next scene's panel has taken the hooks over already.
  if (hooksOwner_ != this) return;
  hooksOwner_ = nullptr;
  auto& h = APIManager::hooks();
  // Empty functions keep the hooks callable with no panel in the scene. depositSucceeded stays as
  // it is, since it captures nothing of the panel.
  h.openDepositWaiting = [] {};
  h.closeDepositWaiting = [] {};
  h.closeDeposit = [] {};
  h.depositFailed = [] {};
}

// The game-server client's deposit steps that reach this panel and its waiting panel.
void MoneyDepositUI::InstallServerHooks() {
  hooksOwner_ = this;
  auto self = handle<MoneyDepositUI>();
  auto& h = APIManager::hooks();
  h.openDepositWaiting = [self] {
    if (MoneyDepositUI* p = self.get())
      if (WaitingDespositUI* w = p->Waiting()) w->LayerBase::OpenUI();
  };
  h.closeDepositWaiting = [self] {
    if (MoneyDepositUI* p = self.get())
      if (WaitingDespositUI* w = p->Waiting()) w->CloseUI();
  };
  h.closeDeposit = [self] {
    if (MoneyDepositUI* p = self.get()) {
      p->ShowCreditCardPanel(false);
      // The base close is called by name because our own CloseUI could ask for the payment status
      // again while the bill is still waiting on the page.
      p->LayerBase::CloseUI();
    }
  };
  h.depositFailed = [self] {
    if (MoneyDepositUI* p = self.get()) p->OnDepositFailedCallBack();
  };
  h.depositSucceeded = [] {
    AppEvents::Emit("deposit", {{"result", "succeeded"}});
    if (MessageBoxUI* box = MessageBox()) box->OpenUI(MsgBoxType::DepositSuc);
  };
}

WaitingDespositUI* MoneyDepositUI::Waiting() const {
  UIManager* ui = UIManager::Instance;
  return ui ? ui->GetSubPanel<WaitingDespositUI>() : nullptr;
}

void MoneyDepositUI::OpenUI(const ChargeItem& data) {
  // Has to come first: RefreshBalance, the tracker and later the payment request read it.
  mainData = data;
  PlayerInfo::DropStoredCardCode();
  // The switch shows whether a card is kept on this device: off until the player saves one.
  if (tgl_save_card) tgl_save_card->SetIsOnWithoutNotify(PlayerInfo::HasSavedCard());
  if (input_cvc) input_cvc->SetTextWithoutNotify("");
  if (tgl_save_card && tgl_save_card->isOn()) {
    const std::string number = PlayerInfo::CreditCardNumber();
    const std::string expiration = PlayerInfo::CreditCardExpiration();
    const std::string postal = PlayerInfo::CreditCardPostalCode();
    if (input_card_number) input_card_number->SetTextWithoutNotify(number);
    if (input_expiration) input_expiration->SetTextWithoutNotify(expiration);
    if (input_postal_code) input_postal_code->SetTextWithoutNotify(postal);
  }
  // The verification code is never kept, so there is always something still to type.
  if (btn_submit) btn_submit->SetInteractable(false);
  ShowCreditCardPanel(false);
  RefreshBalance();
  LayerBase::OpenUI();
  TrackerManager::ClickDeposit(mainData.id);
  AppEvents::Emit("deposit_open", {{"id", mainData.id}, {"amount", mainData.amount}});
}

// Also run by the money refresh registered in Init, so the new balance follows the player's money
// while the panel is open. With 12.5 held and a deposit of 10 it reads "$22.5".
void MoneyDepositUI::RefreshBalance() {
  if (txt_deposit_amount_value) txt_deposit_amount_value->SetText("$" + std::to_string(mainData.amount));
  if (txt_new_balance_value)
    txt_new_balance_value->SetText("$" + FloatText::General(GameData::Money() + static_cast<float>(mainData.amount)));
}

// Closes in two stages: with the card form open only the form goes, and the next call closes the
// panel.
void MoneyDepositUI::CloseUI() {
  if (panel_credit_card_input && panel_credit_card_input->activeSelf()) {
    ShowCreditCardPanel(false);
    return;
  }
  // Leaving while the payment page is up: the page goes with the panel, and the game server
  // tells whether the payment went through before the player left.
  const DepositBill* bill = Bill();
  // SDK_Wait is set once a page address has arrived, so a panel left earlier, or after the bill
  // has moved on, closes without a query.
  if (panel_webview && panel_webview->bWillShow && bill && bill->state == BillState::SDK_Wait) {
    GameLog::Log(">>>>> 充值面板关闭，支付页面一并关闭");
    panel_webview->CloseWebview();
    AskPaypalStatus();
  }
  LayerBase::CloseUI();
}

void MoneyDepositUI::ShowCreditCardPanel(bool show) {
  if (panel_credit_card_input) panel_credit_card_input->SetActive(show);
}

// The waiting panel opens before the request so the player sees it at once. It comes down when the
// page has finished loading or in OnDepositFailedCallBack.
void MoneyDepositUI::OnClickPaypalBtn() {
  if (WaitingDespositUI* w = Waiting()) w->OpenUI(kWaitingSeconds);
  APIManager* api = APIManager::Instance;
  if (!api) {
    GameLog::Error(">>>>> MoneyDepositUI: no game-server client");
    OnDepositFailedCallBack();
    return;
  }
  AppEvents::Emit("deposit", {{"step", "paypal_start"}, {"amount", mainData.amount}});
  auto self = handle<MoneyDepositUI>();
  auto request = api->RequestPaypalDeposit(mainData.amount);
  request->AddSuccessedHandler([self](const APIManager::Json& data) {
    MoneyDepositUI* p = self.get();
    if (!p || !JsonTool::ContainsKey(data, "url")) return;
    const std::string url = JsonTool::GetString(data, "url", "");
    if (p->panel_webview) p->panel_webview->LoadFromURL(url);
    // The payment is now in the page's hands: CloseUI asks for the status only in this state, and
    // OnDepositSuccessCallBack ignores the others.
    if (DepositBill* bill = Bill()) bill->state = BillState::SDK_Wait;
  });
  request->AddFailedHandler([self](int64_t, const std::string&) {
    if (MoneyDepositUI* p = self.get()) p->OnDepositFailedCallBack();
  });
}

void MoneyDepositUI::OnSubmitClick() {
  if (tgl_save_card && tgl_save_card->isOn()) {
    // Never the verification code: a stored one would let anyone with the files pay.
    if (input_card_number) PlayerInfo::SetCreditCardNumber(input_card_number->text());
    if (input_expiration) PlayerInfo::SetCreditCardExpiration(input_expiration->text());
    if (input_postal_code) PlayerInfo::SetCreditCardPostalCode(input_postal_code->text());
  } else if (PlayerInfo::HasSavedCard()) {
    PlayerInfo::ForgetCreditCard();
  }
  if (input_cvc) input_cvc->SetTextWithoutNotify("");
  if (WaitingDespositUI* w = Waiting()) w->OpenUI(kWaitingSeconds);
  OnDepositFailedCallBack();
}

// Shared by all four card fields; the expiry reaches it through OnInputValueChangeExpiration. The
// field edited last decides the button.
void MoneyDepositUI::OnInputEditEnd(const std::string& text) {
  if (btn_submit) btn_submit->SetInteractable(!text.empty());
}

std::optional<std::string> MoneyDepositUI::FormatExpiration(const std::string& typed) {
  std::string digits;
  std::remove_copy(typed.begin(), typed.end(), std::back_inserter(digits), '/');
  if (digits.size() < 3) return std::nullopt;
  std::optional<int32_t> number = FloatText::ParseInt32(digits);
  if (!number) return std::string();
  if (*number == 0) return std::string("0");
  // Going through a number drops a leading zero, so "0925" and "925" both become 925; 92 is no
  // two-digit month, which leaves month 9 and "09/25".
  const std::string s = std::to_string(*number);
  const std::string firstTwo = s.substr(0, 2);
  // "122" gives "12/2" while the year is still being typed, and "12256" is cut to "12/25".
  if (firstTwo == "10" || firstTwo == "11" || firstTwo == "12") return firstTwo + "/" + s.substr(2, 2);
  return "0" + s.substr(0, 1) + "/" + s.substr(1, 2);
}

void MoneyDepositUI::OnInputValueChangeExpiration(const std::string& text) {
  // A shorter text means the player is deleting, and it is left alone. Otherwise removing the
  // slash from "12/25" would leave "1225", which the formatter would turn straight back into
  // "12/25".
  if (!str_lastValue.empty() && str_lastValue.size() > text.size()) {
    str_lastValue = text;
    return;
  }
  std::optional<std::string> result = FormatExpiration(text);
  if (!result) return;
  str_lastValue = *result;
  if (!input_expiration) return;
  // Set without notifying, since this runs inside the field's own change handler and would call
  // itself again.
  input_expiration->SetTextWithoutNotify(*result);
  input_expiration->SetCaretPosition(static_cast<int>(input_expiration->text().size()));
  // The expiry field has no end-of-edit listener from this class, so the submit button is updated
  // here.
  OnInputEditEnd(input_expiration->text());
}

// Common end for a missing client, a refused request, the server's hook and the card form. The
// bill is finished first, so AskPaypalStatus sends no further query for it; then the waiting panel
// gives way to the failure message.
void MoneyDepositUI::OnDepositFailedCallBack() {
  GameLog::Log(">>>>>>>>>>>>>充值失败<<<<<<<<<<<<<<<<<<");
  if (DepositBill* bill = Bill()) bill->state = BillState::Finish;
  if (WaitingDespositUI* w = Waiting()) w->CloseUI();
  AppEvents::Emit("deposit", {{"result", "failed"}});
  if (MessageBoxUI* box = MessageBox()) box->OpenUI(MsgBoxType::DepositFail);
}

void MoneyDepositUI::OnDepositSuccessCallBack() {
  GameLog::Log(">>>>>>>>>>>>>卡支付成功回调<<<<<<<<<<<<<<<<<<");
  DepositBill* bill = Bill();
  // Moving from SDK_Wait to Server_Wait lets one call through per payment: a repeat finds the
  // state changed and returns before anything is asked or tracked again.
  if (!bill || bill->state != BillState::SDK_Wait) return;
  bill->state = BillState::Server_Wait;
  GameLog::Log(">>>>>>>>>>>>>向服务器查询卡支付结果<<<<<<<<<<<<<<<<<<");
  APIManager::Instance->GetStripeCharge();
  TrackerManager::DepositSuccess(mainData.id);
  if (NetworkManager* analytics = NetworkManager::Instance)
    analytics->PurchaseWorth(std::to_string(mainData.id), "Deposit", "1", std::to_string(mainData.amount));
}

// Reached when the page returns or cancels, when it is closed, and when the panel is left while
// the page is up.
void MoneyDepositUI::AskPaypalStatus() {
  const DepositBill* bill = Bill();
  if (!bill) return;
  // A settled bill stays settled: asking again could only repeat its message.
  if (bill->state == BillState::Finish) {
    GameLog::Log(">>>>> 订单已结束，不再查询");
    return;
  }
  AppEvents::Emit("deposit", {{"step", "status"}});
  APIManager::Instance->GetPaypalDepositStatus();
}

void MoneyDepositUI::OnWebviewLoadBegin(const std::string& url) {
  GameLog::Log(">>>>> 支付页面开始加载: " + engine::WebViewAddress::ForLog(url));
  if (CheckWebViewShouldClose(url)) {
    GameLog::Log(">>>>> 支付页面返回，关闭页面并查询订单");
    if (panel_webview) panel_webview->CloseWebview();
    AskPaypalStatus();
  }
}

// Return and cancel addresses both count: the page has done its part either way, and the game
// server, not the address, settles the outcome.
bool MoneyDepositUI::CheckWebViewShouldClose(const std::string& url) {
  GameLog::Log(">>>>> 检查支付页面地址: " + engine::WebViewAddress::ForLog(url));
  return url.find("paypal/return") != std::string::npos || url.find("paypal/cancel") != std::string::npos;
}

void MoneyDepositUI::OnWebviewLoadCompleted(const std::string& url, bool success, const std::string&) {
  AppEvents::Emit("deposit", {{"step", "page_loaded"}, {"success", success},
                              {"page", engine::WebViewAddress::ForLog(url)}});
  // Closed after a failed load too, so the waiting panel does not stay up over a page that never
  // came.
  if (WaitingDespositUI* w = Waiting()) w->CloseUI();
}

// The player may have paid before closing the page, so closing is not taken as a cancel; the
// server is asked.
void MoneyDepositUI::OnWebviewClosed() {
  if (panel_webview) panel_webview->CloseWebview();
  AskPaypalStatus();
}

}  // namespace bd
