#include "wallet/MoneyWithdrawUI.h"

#include <algorithm>
#include <cmath>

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

namespace bd {

namespace {

engine::GameObject* FindByName(engine::Transform* root, const std::string& name) {
  for (engine::Transform* child : root->children()) {
    if (child->gameObject()->name() == name) return child->gameObject();
    if (engine::GameObject* found = FindByName(child, name)) return found;
  }
  return nullptr;
}

template <class T>
void Lookup(T*& slot, engine::Transform* root, const std::string& name) {
  if (slot) return;
  engine::GameObject* obj = FindByName(root, name);
  if (!obj) return;
  slot = obj->GetComponent<T>();
  if (!slot) slot = obj->AddComponent<T>();
}

std::string Dollars(float value) { return "$" + FloatText::General(value); }

}  // namespace

// volatile keeps each step in single precision: no wider intermediate, no fused multiply.
float MoneyWithdrawUI::ToCents(float amount) {
  volatile float product = amount * 100.0f;
  return std::floor(static_cast<float>(product));
}

float MoneyWithdrawUI::FromCents(float cents) {
  volatile float value = cents * 0.01f;
  return value;
}

float MoneyWithdrawUI::WithdrawFee() {
  if (ConfigManager* config = ConfigManager::Instance) return config->GlobleGameInfo().withdraw_fee_amount;
  GameLog::Error(">>>>> MoneyWithdrawUI: no configuration, the processing fee is taken as 0");
  return 0;
}

void MoneyWithdrawUI::ResolveReferences() {
  engine::Transform* root = transform();
  Lookup(txt_account_balance_value, root, "account_balance_value");
  Lookup(txt_processing_free_value, root, "processing_free_value");
  Lookup(txt_total_withdraw_amount, root, "total_withdraw_value");
  Lookup(input_withdraw_amount, root, "input_withdraw_amount");
  Lookup(btn_next, root, "next_btn");
  if (!obj_fee_tips && (obj_fee_tips = FindByName(root, "obj_fee_tips"))) obj_fee_tips->SetActive(false);
  if (!obj_withdraw_tips && (obj_withdraw_tips = FindByName(root, "obj_withdraw"))) obj_withdraw_tips->SetActive(false);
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
  LayerBase::OpenUI();
  TrackerManager::EnterWithdrawUI();
}

void MoneyWithdrawUI::OnInputValueChange(const std::string& text) {
  std::optional<float> parsed = FloatText::ParseFloat(text);
  if (!parsed) return;
  float amount = *parsed;
  if (amount > GameData::Money()) {
    // Clearing fires this handler again with an empty text, which is no number: ignored.
    if (input_withdraw_amount) input_withdraw_amount->SetText("");
    amount = 0;
  }
  const float total = FromCents(ToCents(amount) - ToCents(WithdrawFee()));
  if (txt_total_withdraw_amount) txt_total_withdraw_amount->SetText(Dollars(std::max(0.0f, total)));
}

void MoneyWithdrawUI::OnInputEditEnd(const std::string& text) {
  std::optional<float> parsed = FloatText::ParseFloat(text);
  if (!parsed) return;
  const float cents = ToCents(*parsed);
  const float fee = WithdrawFee();
  if (input_withdraw_amount) input_withdraw_amount->SetText(FloatText::General(FromCents(cents)));
  if (FromCents(cents) <= fee && input_withdraw_amount) input_withdraw_amount->SetText("");
  const float total = FromCents(cents - ToCents(fee));
  if (txt_total_withdraw_amount) txt_total_withdraw_amount->SetText(Dollars(std::max(0.0f, total)));
  if (btn_next) btn_next->SetInteractable(total > 0);
}

void MoneyWithdrawUI::OnSubmitBtnClick() {
  GameLog::Log(">>>>> 提现：显示提现说明");
  OnOpenWithdrawTips();
}

void MoneyWithdrawUI::OnOpenFeeTips() {
  if (obj_fee_tips) obj_fee_tips->SetActive(true);
}

void MoneyWithdrawUI::OnCloseFeeTips() {
  if (obj_fee_tips) obj_fee_tips->SetActive(false);
}

void MoneyWithdrawUI::OnOpenWithdrawTips() {
  if (obj_withdraw_tips) obj_withdraw_tips->SetActive(true);
}

void MoneyWithdrawUI::OnCloseWithdrawTips() {
  if (obj_withdraw_tips) obj_withdraw_tips->SetActive(false);
  CloseUI();
  TrackerManager::WithdrawSuccess();
  engine::AppEvents::Emit("withdraw_done");
}

}  // namespace bd
