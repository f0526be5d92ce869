/*
 * Takes a typed cash-out amount through to a server request and lists the recent ones. Typing only
 * previews the payout; ending the edit fixes the amount in whole cents, without which the wallet
 * page does not open. That page is a small state machine, where one confirm button registers the
 * wallet if it is new, sends the request and finally closes the panel. The amount, the wallet and
 * the request id are kept between these calls, so the order of changes to them matters. Callbacks
 * hold a handle, as the panel may be gone when an answer arrives.
 */
#include "wallet/MoneyWithdrawUI.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/ConfigManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/GameData.h"
#include "sdk/TrackerManager.h"
#include "util/GameLog.h"
#include "wallet/FloatText.h"
#include "account/AccountUI.h"
#include "net/APIManager.h"
#include "persistence/PlayerInfo.h"
#include "ui/MessageBoxUI.h"
#include "util/GameTool.h"

namespace bd {

namespace {

// Depth first: a child is tested before its own subtree, and that subtree before the next sibling,
// so the first of several equal names wins. The root itself is not tested.
engine::GameObject* FindByName(engine::Transform* root, const std::string& name) {
  for (engine::Transform* child : root->children()) {
    if (child->gameObject()->name() == name) return child->gameObject();
    if (engine::GameObject* found = FindByName(child, name)) return found;
  }
  return nullptr;
}

// A slot the designer filled is kept. A missing component is added to the found object, but
// without the object the slot stays null, which is why uses of these fields test for it.
template <class T>
void Lookup(T*& slot, engine::Transform* root, const std::string& name) {
  if (slot) return;
  engine::GameObject* obj = FindByName(root, name);
  if (!obj) return;
  slot = obj->GetComponent<T>();
  if (!slot) slot = obj->AddComponent<T>();
}

std::string Dollars(float value) { return "$" + FloatText::General(value); }
std::string CentsDollars(int64_t cents) { return "$" + FloatText::CentsText(cents); }

std::string Trimmed(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

// What the player is told about a refused cash-out, by the server's code.
std::string Refusal(int64_t code) {
  switch (code) {
    case 3101: return "Bind an e-mail to your account before you cash out.";
    case 3103: return "Another payout wallet is registered for your account. Write to support to change it.";
    case 2002: return "Your money balance does not cover this amount.";
    case 3002: return "The amount does not cover the processing fee.";
    default: return "The cash-out could not be sent (code " + std::to_string(code) + "). Try again.";
  }
}

}  // namespace

float MoneyWithdrawUI::WithdrawFee() {
  if (ConfigManager* config = ConfigManager::Instance) return config->GlobleGameInfo().withdraw_fee_amount;
  GameLog::Error(">>>>> MoneyWithdrawUI: no configuration, the processing fee is taken as 0");
  return 0;
}

// The designer's fee as it reads (1.15 is 115 cents), not as its float lies below it.
int64_t MoneyWithdrawUI::FeeCents() { return FloatText::ParseCents(FloatText::General(WithdrawFee())).value_or(0); }

void MoneyWithdrawUI::ResolveReferences() {
  engine::Transform* root = transform();
  Lookup(txt_account_balance_value, root, "account_balance_value");
  Lookup(txt_processing_free_value, root, "processing_free_value");
  Lookup(txt_total_withdraw_amount, root, "total_withdraw_value");
  Lookup(input_withdraw_amount, root, "input_withdraw_amount");
  Lookup(btn_next, root, "next_btn");
  // A page is hidden only at the moment it is first found; with the slot filled, a later call
  // cannot hide a page the player has open.
  if (!obj_fee_tips && (obj_fee_tips = FindByName(root, "obj_fee_tips"))) obj_fee_tips->SetActive(false);
  if (!obj_withdraw_tips && (obj_withdraw_tips = FindByName(root, "obj_withdraw"))) obj_withdraw_tips->SetActive(false);
  Lookup(input_wallet_email, root, "input_wallet_email");
  Lookup(txt_wallet_status, root, "txt_wallet_status");
  Lookup(txt_cash_history, root, "txt_cash_history");
  Lookup(btn_confirm, root, "btn_confirm");
  if (wired_ || !input_withdraw_amount) return;
  wired_ = true;
  auto self = handle<MoneyWithdrawUI>();
  input_withdraw_amount->onValueChanged.AddListener([self](const std::string& text) {
    if (MoneyWithdrawUI* p = self.get()) p->OnInputValueChange(text);
  });
  input_withdraw_amount->onEndEdit.AddListener([self](const std::string& text) {
    if (MoneyWithdrawUI* p = self.get()) p->OnInputEditEnd(text);
  });
}

void MoneyWithdrawUI::Awake() { ResolveReferences(); }

void MoneyWithdrawUI::Init() {
  ResolveReferences();
  LayerBase::Init();
}

void MoneyWithdrawUI::OpenUI() {
  if (txt_account_balance_value) txt_account_balance_value->SetText(Dollars(GameData::Money()));
  if (txt_processing_free_value) txt_processing_free_value->SetText(Dollars(WithdrawFee()));
  if (txt_total_withdraw_amount) txt_total_withdraw_amount->SetText(Dollars(0));
  if (btn_next) btn_next->SetInteractable(false);
  amountCents_ = 0;
  LayerBase::OpenUI();
  TrackerManager::EnterWithdrawUI();
  // Also brings the registered wallet, which lets OnConfirmCashOut skip the registration.
  RefreshHistory();
}

// Previews the payout while the player types. With a fee of 1.15, "20" is 2000 - 115 = 1885 cents
// and shows "$18.85"; an amount below the fee shows "$0".
void MoneyWithdrawUI::OnInputValueChange(const std::string& text) {
  std::optional<float> parsed = FloatText::ParseFloat(text);
  if (!parsed) return;
  std::optional<int64_t> cents = FloatText::ParseCents(text);
  if (*parsed > GameData::Money() || !cents) {
    // Clearing fires this handler again with an empty text, which is no number: ignored.
    if (input_withdraw_amount) input_withdraw_amount->SetText("");
    cents = 0;
  }
  // Typing withdraws the accepted amount; only OnInputEditEnd sets it again.
  amountCents_ = 0;
  if (btn_next) btn_next->SetInteractable(false);
  const int64_t total = *cents - FeeCents();
  if (txt_total_withdraw_amount) txt_total_withdraw_amount->SetText(CentsDollars(std::max<int64_t>(0, total)));
}

// Fixes the amount. "4.567" becomes 456 cents, the field is rewritten as "4.56", and with a fee of
// 115 cents the payout is 341.
void MoneyWithdrawUI::OnInputEditEnd(const std::string& text) {
  if (!FloatText::ParseFloat(text)) return;
  const std::optional<int64_t> parsed = FloatText::ParseCents(text);
  if (!parsed) return;
  const int64_t cents = *parsed;
  const int64_t fee = FeeCents();
  // SetText fires OnInputValueChange, which clears amountCents_ and disables the button. Both must
  // therefore be set after the field is rewritten, as the last lines do.
  if (input_withdraw_amount) input_withdraw_amount->SetText(FloatText::CentsText(cents));
  if (cents <= fee && input_withdraw_amount) input_withdraw_amount->SetText("");
  const int64_t total = cents - fee;
  if (txt_total_withdraw_amount) txt_total_withdraw_amount->SetText(CentsDollars(std::max<int64_t>(0, total)));
  if (btn_next) btn_next->SetInteractable(total > 0);
  // The full amount, with the fee still in it; 0 means there is nothing to send, and the wallet
  // page stays shut.
  amountCents_ = total > 0 ? cents : 0;
}

void MoneyWithdrawUI::OnSubmitBtnClick() {
  GameLog::Log(">>>>> 提现：填写收款钱包");
  OnOpenWithdrawTips();
}

void MoneyWithdrawUI::OnOpenFeeTips() {
  if (obj_fee_tips) obj_fee_tips->SetActive(true);
}

void MoneyWithdrawUI::OnCloseFeeTips() {
  if (obj_fee_tips) obj_fee_tips->SetActive(false);
}

void MoneyWithdrawUI::OnOpenWithdrawTips() {
  if (amountCents_ <= 0 || !obj_withdraw_tips) return;
  obj_withdraw_tips->SetActive(true);
  APIManager* api = APIManager::Instance;
  const std::string email = api ? api->PlayerData().PlayerEmail() : std::string();
  if (email.empty()) {
    ShowStep(Step::kGuest, "Bind an e-mail to your account before you cash out: open the menu and choose Account.");
    return;
  }
  // Filled only when empty, so an address the player typed survives reopening. The wallet known to
  // be registered goes before the account's e-mail.
  if (input_wallet_email && input_wallet_email->text().empty()) input_wallet_email->SetText(wallet_.empty() ? email : wallet_);
  ShowStep(Step::kAsk, "You receive " + CentsDollars(amountCents_ - FeeCents()) +
                           " at this PayPal e-mail address. It is registered once for your account.");
}

void MoneyWithdrawUI::OnCloseWithdrawTips() {
  if (obj_withdraw_tips) obj_withdraw_tips->SetActive(false);
  // Short of kDone only the page is hidden and the amount stays, so the page can be opened again.
  if (step_ != Step::kDone) return;
  step_ = Step::kAsk;
  CloseUI();
  TrackerManager::WithdrawSuccess();
  engine::AppEvents::Emit("withdraw_done");
}

// Sets the step and makes the page match it: the address field and its caption show while asking
// or sending, and the button is locked only while sending.
void MoneyWithdrawUI::ShowStep(Step step, const std::string& status) {
  step_ = step;
  if (txt_wallet_status) txt_wallet_status->SetText(status);
  const bool asking = step == Step::kAsk || step == Step::kSending;
  if (input_wallet_email) {
    input_wallet_email->gameObject()->SetActive(asking);
    engine::Transform* page = obj_withdraw_tips ? obj_withdraw_tips->transform() : nullptr;
    if (engine::GameObject* caption = page ? FindByName(page, "input_wallet_email_caption") : nullptr)
      caption->SetActive(asking);
  }
  if (btn_confirm) {
    btn_confirm->SetInteractable(step != Step::kSending);
    engine::Transform* label = btn_confirm->transform()->Find("txt_btn_text");
    if (engine::Text* t = label ? label->gameObject()->GetComponent<engine::Text>() : nullptr) {
      t->SetText(step == Step::kAsk ? "CASH OUT" : step == Step::kSending ? "SENDING..." : step == Step::kGuest ? "OK" : "DONE");
    }
  }
}

// One button serves the four steps: a press while sending is ignored, kGuest hides the page, kDone
// leaves the panel, and kAsk alone goes on to send.
void MoneyWithdrawUI::OnConfirmCashOut() {
  switch (step_) {
    case Step::kSending:
      return;
    case Step::kGuest:
      if (obj_withdraw_tips) obj_withdraw_tips->SetActive(false);
      return;
    case Step::kDone:
      OnCloseWithdrawTips();
      return;
    case Step::kAsk:
      break;
  }
  APIManager* api = APIManager::Instance;
  if (!api || amountCents_ <= 0) return;
  const std::string email = Trimmed(input_wallet_email ? input_wallet_email->text() : std::string());
  if (!AccountUI::IsEmail(email)) {
    ShowStep(Step::kAsk, "Type the e-mail address of your PayPal account.");
    return;
  }
  // The server already holds this wallet, as told by the history or an earlier registration, so it
  // is not registered again.
  if (email == wallet_) {
    SendCashOut(email);
    return;
  }
  ShowStep(Step::kSending, "Registering your payout wallet...");
  auto self = handle<MoneyWithdrawUI>();
  api->VerifyEmail(email)
      ->AddSuccessedHandler([self, email](const nlohmann::ordered_json&) {
        MoneyWithdrawUI* p = self.get();
        if (!p) return;
        // Remembered before the cash-out is sent: if that fails, a retry with the same address
        // goes straight to SendCashOut.
        p->wallet_ = email;
        p->SendCashOut(email);
      })
      .AddFailedHandler([self](int64_t code, const std::string&) {
        if (MoneyWithdrawUI* p = self.get()) p->ShowStep(Step::kAsk, Refusal(code));
        engine::AppEvents::Emit("cash_out", {{"result", "failed"}, {"code", code}});
      });
}

void MoneyWithdrawUI::SendCashOut(const std::string& wallet) {
  APIManager* api = APIManager::Instance;
  if (!api) return;
  // The id names one payout. It is kept for a retry of the same amount, and drawn anew once it was
  // cleared or the amount has changed.
  if (requestId_ == 0 || requestCents_ != amountCents_) {
    // The mask keeps the low 31 bits, so the id is never negative. 0 stands for no id, so a drawn
    // 0 becomes 1.
    requestId_ = GameTool::GetRandomSeed() & 0x7fffffff;
    if (requestId_ == 0) requestId_ = 1;
    requestCents_ = amountCents_;
  }
  GameLog::Log(">>>>> 提现：提交申请 " + FloatText::CentsText(amountCents_));
  ShowStep(Step::kSending, "Sending your cash-out...");
  auto self = handle<MoneyWithdrawUI>();
  // Copied because typing can change amountCents_ before the answer comes; the report must name
  // the amount that was sent.
  const int64_t cents = amountCents_;
  api->SubmitCash(requestId_, "", "", wallet, static_cast<int>(cents))
      ->AddSuccessedHandler([self, cents, wallet](const nlohmann::ordered_json& data) {
        // The balance is stored before the handle is tested: the money has changed even when the
        // panel is gone.
        if (data.contains("balance") && data["balance"].is_object()) {
          const auto& b = data["balance"];
          if (b.contains("money") && b["money"].is_number()) GameData::SetMoney(b["money"].get<float>());
          if (b.contains("chips") && b["chips"].is_number_integer()) GameData::SetGold(b["chips"].get<int>());
        }
        const int64_t id = data.contains("cash") ? data["cash"].value("id", int64_t{0}) : 0;
        engine::AppEvents::Emit("cash_out", {{"result", "pending"}, {"amount_cents", cents}, {"id", id}});
        MoneyWithdrawUI* p = self.get();
        if (!p) return;
        // The server has accepted this payout, so the next one draws its own id even for the same
        // amount.
        p->requestId_ = 0;
        p->amountCents_ = 0;
        if (p->input_withdraw_amount) p->input_withdraw_amount->SetText("");
        if (p->btn_next) p->btn_next->SetInteractable(false);
        if (p->txt_account_balance_value) p->txt_account_balance_value->SetText(Dollars(GameData::Money()));
        p->ShowStep(Step::kDone, "Cash-out of " + CentsDollars(cents) + " requested for " + wallet +
                                     ". It stays pending until our team pays it; the list shows its state.");
        p->RefreshHistory();
      })
      .AddFailedHandler([self](int64_t code, const std::string&) {
        engine::AppEvents::Emit("cash_out", {{"result", "failed"}, {"code", code}});
        MoneyWithdrawUI* p = self.get();
        if (!p) return;
        // A lost transfer may have reached the server: the same id asks again for the same payout.
        if (code != 1000) p->requestId_ = 0;
        // Code 3101 means no e-mail is bound, which this page cannot cure, so the step becomes
        // kGuest, where confirming just hides the page.
        p->ShowStep(code == 3101 ? Step::kGuest : Step::kAsk, Refusal(code));
      });
}

void MoneyWithdrawUI::RefreshHistory() {
  APIManager* api = APIManager::Instance;
  // Nothing to ask before a log-in.
  if (!api || PlayerInfo::PlayerAuth().empty()) return;
  auto self = handle<MoneyWithdrawUI>();
  api->GetCashHistory()->AddSuccessedHandler([self](const nlohmann::ordered_json& data) {
    if (MoneyWithdrawUI* p = self.get()) p->ShowHistory(data);
  });
}

void MoneyWithdrawUI::ShowHistory(const nlohmann::ordered_json& data) {
  if (!data.is_object()) return;
  // An answer without a wallet leaves the known one in place.
  if (data.contains("wallet") && data["wallet"].is_string()) wallet_ = data["wallet"].get<std::string>();
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  std::string lines;
  int shown = 0;
  if (data.contains("list") && data["list"].is_array()) {
    for (const auto& item : data["list"]) {
      if (!item.is_object()) continue;
      const int64_t cents = item.value("amount_cents", int64_t{0});
      const int64_t fee = item.value("fee_cents", int64_t{0});
      const std::string state = item.value("state", std::string());
      // Each object entry goes into the event's list, while the text takes only the first four.
      list.push_back({{"id", item.value("id", int64_t{0})}, {"state", state}, {"amount_cents", cents}});
      if (shown++ < 4) {
        if (!lines.empty()) lines += "\n";
        // 2000 cents with a fee of 115 read "$20  (you receive $18.85)" before the state.
        lines += CentsDollars(cents) + "  (you receive " + CentsDollars(cents - fee) + ")  " +
                 MessageBoxUI::ToUpper(state);
      }
    }
  }
  if (txt_cash_history) txt_cash_history->SetText(lines.empty() ? "No cash-outs yet." : lines);
  engine::AppEvents::Emit("cash_history", {{"list", list}});
}

}  // namespace bd
