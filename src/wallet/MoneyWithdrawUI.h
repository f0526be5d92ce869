#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
}  // namespace engine

// The withdrawal form: the player types an amount, sees the payout after the processing fee and,
// when it is positive, goes on to the payout wallet page: an e-mail address for the payout,
// registered once with the game server, then the cash-out request. The server takes the amount
// from the money balance into a pending payout; the form lists the recent cash-outs with their
// state (pending, paid, refused). Only an account bound to an e-mail may cash out; a guest is
// told to bind one first.
//
// Amounts are whole cents read from the typed text exactly and cut to the cent: 1.05 is 105
// cents, 4.567 is 456.
class MoneyWithdrawUI : public LayerBase {
 public:
  // Designer-set; looked up by object name anywhere under the panel when left empty.
  engine::Text* txt_account_balance_value = nullptr;
  engine::Text* txt_processing_free_value = nullptr;
  engine::Text* txt_total_withdraw_amount = nullptr;
  engine::InputField* input_withdraw_amount = nullptr;
  engine::GameObject* obj_fee_tips = nullptr;
  engine::GameObject* obj_withdraw_tips = nullptr;
  engine::Button* btn_next = nullptr;

  void Awake() override;
  void Init() override;

  using LayerBase::OpenUI;
  void OpenUI() override;
  void OnInputValueChange(const std::string& text);
  void OnInputEditEnd(const std::string& text);
  void OnSubmitBtnClick();
  void OnOpenFeeTips();
  void OnCloseFeeTips();
  void OnOpenWithdrawTips();
  void OnCloseWithdrawTips();
  // The wallet page's confirm button: registers the wallet when needed, then asks for the payout.
  void OnConfirmCashOut();
  // Asks the server for the cash history and shows it.
  void RefreshHistory();

  // The designer's processing fee in dollars (0, with an error line, without configuration).
  static float WithdrawFee();
  static int64_t FeeCents();

  // The wallet page's widgets ("input_wallet_email", "txt_wallet_status", "btn_confirm").
  engine::InputField* input_wallet_email = nullptr;
  engine::Text* txt_wallet_status = nullptr;
  engine::Text* txt_cash_history = nullptr;
  engine::Button* btn_confirm = nullptr;

  int64_t amountCents() const { return amountCents_; }
  const std::string& registeredWallet() const { return wallet_; }

 private:
  enum class Step { kAsk, kGuest, kSending, kDone };
  void ResolveReferences();
  void ShowStep(Step step, const std::string& status);
  void SendCashOut(const std::string& wallet);
  void ShowHistory(const nlohmann::ordered_json& data);
  bool wired_ = false;
  int64_t amountCents_ = 0;
  // Names one cash-out request until it is answered, so that asking again after a lost reply is
  // the same request to the server.
  int32_t requestId_ = 0;
  int64_t requestCents_ = 0;
  std::string wallet_;
  Step step_ = Step::kAsk;
};

}  // namespace bd
