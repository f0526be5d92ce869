#pragma once
#include <cstdint>
#include <string>

#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
}  // namespace engine

// The withdrawal form: the player types an amount, sees the payout after the processing fee and,
// when it is positive, goes on to the instructions for a payout arranged outside the app. Nothing
// is sent to the game server and no balance changes here.
//
// Amounts are whole cents in single precision, as the form has always computed them: an amount
// a is floor(a * 100) cents, so some typed amounts lose a cent (1.05 gives 104 cents).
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

  // The designer's processing fee in dollars (0, with an error line, without configuration).
  static float WithdrawFee();
  // floor(amount * 100), computed in single precision.
  static float ToCents(float amount);
  // cents * 0.01, in single precision.
  static float FromCents(float cents);

 private:
  void ResolveReferences();
  bool wired_ = false;
};

}  // namespace bd
