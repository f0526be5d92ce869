#pragma once
#include <optional>
#include <string>

#include "data/ChargeItem.h"
#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
class Toggle;
}  // namespace engine

class WebViewPanel;
class WaitingDespositUI;

// The deposit panel: one shop amount, the balance it leads to, PayPal through a payment page in
// the web view (the game server reports the outcome) and a card form that keeps the card details
// in secure storage when asked to and always ends in the payment-failed message.
//
// Card fields, the order id and the bill's client secret never reach a log line.
class MoneyDepositUI : public LayerBase {
 public:
  static constexpr float kWaitingSeconds = 15.0f;

  // Designer-set; looked up by child path when left empty (components added when missing).
  engine::Text* txt_deposit_amount_value = nullptr;
  engine::Text* txt_new_balance_value = nullptr;
  engine::GameObject* panel_credit_card_input = nullptr;
  engine::InputField* input_card_number = nullptr;
  engine::InputField* input_expiration = nullptr;
  engine::InputField* input_cvc = nullptr;
  engine::InputField* input_postal_code = nullptr;
  engine::Toggle* tgl_save_card = nullptr;
  engine::Button* btn_submit = nullptr;
  WebViewPanel* panel_webview = nullptr;

  ChargeItem mainData;
  std::string str_lastValue;
  std::string paypal_order_id;

  void Awake() override;
  void Init() override;
  void Start() override;
  void OnDestroy() override;

  using LayerBase::OpenUI;
  void OpenUI(const ChargeItem& data);
  void CloseUI() override;
  void ShowCreditCardPanel(bool show);
  void OnClickPaypalBtn();
  void OnSubmitClick();
  void OnInputEditEnd(const std::string& text);
  void OnInputValueChangeExpiration(const std::string& text);
  void RefreshBalance();
  void OnDepositFailedCallBack();
  void OnDepositSuccessCallBack();
  void OnWebviewClosed();
  void OnWebviewLoadBegin(const std::string& url);
  void OnWebviewLoadCompleted(const std::string& url, bool success, const std::string& error);
  bool CheckWebViewShouldClose(const std::string& url);

  // The expiry text for a typed text once the slashes are gone: null when fewer than three
  // characters remain (the field keeps what was typed), else the MM/YY form ("" when the digits
  // are no whole number).
  static std::optional<std::string> FormatExpiration(const std::string& typed);

 private:
  void ResolveReferences();
  void InstallServerHooks();
  void AskPaypalStatus();
  WaitingDespositUI* Waiting() const;
  bool wired_ = false;
  static inline const MoneyDepositUI* hooksOwner_ = nullptr;
};

}  // namespace bd
