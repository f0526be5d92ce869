/*
 * Assembles the deposit, waiting and withdrawal panels in code, under the panel manager's object.
 * Each builder creates the panel component first, hangs the widgets below it and wires every click
 * to a method of that component, so the recipes hold layout and wiring while the panels hold the
 * behaviour. Components mostly find their widgets by object name, which makes the name strings
 * here a contract with the panel classes: renaming one means changing the matching lookup too.
 */
#include "wallet/WalletPanels.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/WebViewDesktop.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "scenes/CommonPanelBuilder.h"
#include "ui/PanelKit.h"
#include "wallet/MoneyDepositUI.h"
#include "wallet/MoneyWithdrawUI.h"
#include "wallet/ScreenKit.h"
#include "wallet/WaitingDespositUI.h"
#include "wallet/WebViewPanel.h"

namespace bd {

using namespace engine;
using Style = PanelKit::Style;
using Content = InputField::ContentType;

// The waiting panel shares its layer type with the deposit panel it has to cover, and is created
// after it.
void WalletPanels::Build(Transform* panels) {
  Deposit(panels);
  Withdraw(panels);
  WaitingDeposit(panels);
}

MoneyDepositUI* WalletPanels::Deposit(Transform* panels) {
  auto* panel = PanelKit::NewPanel<MoneyDepositUI>(panels, "MoneyDepositUI", LayerType::mutipleTop, CloseType::moveToRight);
  Transform* t = panel->transform();
  // Click handlers capture this handle and not the raw pointer. Each one asks it for the panel at
  // the moment of the click and does nothing when it gets null, so a button never calls into a
  // panel that is gone.
  auto self = panel->handle<MoneyDepositUI>();
  PanelKit::Background(t);
  ScreenKit::Header(t, "DEPOSIT", [self] {
    if (MoneyDepositUI* p = self.get()) p->CloseUI();
  });

  Image* amount = PanelKit::Panel(t, "amount_bg", {0, 560}, {960, 380});
  Transform* a = amount->transform();
  ScreenKit::Row(a, "Deposit amount", "deposit_amount_value", {0, 80}, 840, Style::kMoney, Style::kTitleLarge);
  PanelKit::RoundedRect(a, "divider", {0, 0}, {840, 4}, Style::kField);
  ScreenKit::Row(a, "New balance", "new_balance_value", {0, -80}, 840, Style::kText, Style::kTitle);

  PanelKit::Body(t, "txt_choose", "Choose how to pay", {0, 260}, {900, 60});
  Button* paypal = PanelKit::PrimaryButton(t, "paypal_btn", "PAY WITH PAYPAL", {0, 130}, {760, Style::kButtonHeight});
  PanelKit::OnClick(paypal, [self] {
    if (MoneyDepositUI* p = self.get()) p->OnClickPaypalBtn();
  });
  Button* card = ScreenKit::SecondaryButton(t, "card_btn", "CREDIT OR DEBIT CARD", {0, -30});
  // Only asks the panel to show the form built below; the form itself starts hidden.
  PanelKit::OnClick(card, [self] {
    if (MoneyDepositUI* p = self.get()) p->ShowCreditCardPanel(true);
  });
  PanelKit::Body(t, "txt_note", "Your money balance grows as soon as the payment is confirmed.", {0, -220},
                 {860, 120})->SetAlignment(TextAnchor::MiddleCenter);

  // The card form: fields are direct children so the panel finds them by path.
  GameObject* form = PanelKit::NewStretched(t, "obj_credit_card");
  Transform* f = form->transform();
  PanelKit::Backdrop(f);
  PanelKit::Panel(f, "bg", {0, 0}, {980, 1240});
  PanelKit::Title(f, "txt_title", "CARD DETAILS", {0, 530}, {800, 80});
  ScreenKit::Field(f, "input_card_number", "Card number", "1234 5678 9012 3456", {0, 360}, {860, 110},
                   Content::IntegerNumber)->SetCharacterLimit(19);
  // Five characters are exactly "MM/YY". The field keeps the standard content type because the
  // slash is not a digit. Expiry and CVC share one line: 410 wide at x -225 and 225, they span
  // -430 to -20 and 20 to 430, flush with the 860 wide fields above and below.
  ScreenKit::Field(f, "input_expiration", "Expiry", "MM/YY", {-225, 160}, {410, 110})->SetCharacterLimit(5);
  InputField* cvc = ScreenKit::Field(f, "input_CVC", "CVC", "123", {225, 160}, {410, 110}, Content::IntegerNumber);
  cvc->SetCharacterLimit(4);
  ScreenKit::Field(f, "input_postal_code", "Postal code", "ZIP / postal code", {0, -40}, {860, 110})
      ->SetCharacterLimit(10);
  Toggle* save = ScreenKit::Switch(f, "tgl_save_card", "Save this card on this device", {0, -190}, 860);
  save->SetIsOnWithoutNotify(false);  // a card is kept only when the player asks
  Button* submit = PanelKit::PrimaryButton(f, "submit_btn", "SUBMIT", {0, -350}, {760, Style::kButtonHeight});
  PanelKit::OnClick(submit, [self] {
    if (MoneyDepositUI* p = self.get()) p->OnSubmitClick();
  });
  Button* back = ScreenKit::SecondaryButton(f, "back_btn", "BACK", {0, -500}, {760, Style::kButtonHeight});
  // Runs the same CloseUI as the header's back button, so what a close means while the form is
  // open is decided by the panel and not here.
  PanelKit::OnClick(back, [self] {
    if (MoneyDepositUI* p = self.get()) p->CloseUI();
  });
  form->SetActive(false);

  // The payment page covers the panel below its header; the view must exist before the panel
  // component that finds it.
  GameObject* webRoot = PanelKit::NewStretched(t, "webview_panel", {40, 40, 200, 60});
  // The view needs an object of its own below webview_panel, because WebViewPanel searches its
  // children for it and not its own object.
  GameObject* view = PanelKit::NewStretched(webRoot->transform(), "webview");
  view->AddComponent<WebViewDesktop>();
  // No tran_webview is set here, so WebViewPanel falls back to the rectangle of webview_panel
  // itself. The stretch margins given above therefore also decide where the payment page appears
  // on the screen.
  webRoot->AddComponent<WebViewPanel>([](WebViewPanel& w) { w.backgroud = Style::kPanel; });
  return panel;
}

WaitingDespositUI* WalletPanels::WaitingDeposit(Transform* panels) {
  auto* panel =
      PanelKit::NewPanel<WaitingDespositUI>(panels, "WaitingDespositUI", LayerType::mutipleTop, CloseType::normal);
  Transform* t = panel->transform();
  PanelKit::Backdrop(t);
  PanelKit::Panel(t, "bg", {0, 0}, {820, 640});
  CommonPanelBuilder::Spinner(t, "img_loading", 150);
  // The spinner is found again by the name passed to it one step earlier; the two strings must
  // stay equal, as the result of Find is used unchecked.
  t->Find("img_loading")->gameObject()->GetComponent<RectTransform>()->SetAnchoredPosition({0, 150});
  Text* content = PanelKit::Label(t, "txt_content", "Confirming your payment...\nPlease keep the app open.", {0, -30},
                                  {720, 140}, Style::kBody, false, Style::kText);
  content->SetLineSpacing(1.2f);
  // The text is handed over directly, while the cancel button below is left for WaitingDespositUI
  // to find by the name "btn_cancel".
  panel->txt_content = content;
  Button* cancel = ScreenKit::SecondaryButton(t, "btn_cancel", "CANCEL", {0, -210}, {560, Style::kButtonHeight});
  auto self = panel->handle<WaitingDespositUI>();
  PanelKit::OnClick(cancel, [self] {
    if (WaitingDespositUI* p = self.get()) p->CloseUI();
  });
  return panel;
}

MoneyWithdrawUI* WalletPanels::Withdraw(Transform* panels) {
  auto* panel =
      PanelKit::NewPanel<MoneyWithdrawUI>(panels, "MoneyWithdrawUI", LayerType::mutipleTop, CloseType::moveToRight);
  Transform* t = panel->transform();
  auto self = panel->handle<MoneyWithdrawUI>();
  PanelKit::Background(t);
  ScreenKit::Header(t, "WITHDRAW", [self] {
    if (MoneyWithdrawUI* p = self.get()) p->CloseUI();
  });

  Image* balance = PanelKit::Panel(t, "balance_bg", {0, 600}, {960, 280});
  PanelKit::Body(balance->transform(), "txt_balance", "Account balance", {0, 60}, {860, 60})
      ->SetAlignment(TextAnchor::MiddleCenter);
  // Built without text: the panel fills in the amounts. The same goes for the two values in the
  // sums box.
  PanelKit::Label(balance->transform(), "account_balance_value", "", {0, -30}, {860, 100}, Style::kTitleLarge, true,
                  Style::kMoney);

  // Twelve characters keep the amount well inside the panel's 64-bit cents: even twelve nines,
  // 999,999,999,999 dollars, are 99,999,999,999,900 cents. That would not fit in 32 bits.
  ScreenKit::Field(t, "input_withdraw_amount", "Amount to withdraw", "0.00", {0, 320}, {960, 120},
                   Content::DecimalNumber)
      ->SetCharacterLimit(12);

  Image* sums = PanelKit::Panel(t, "sums_bg", {0, 70}, {960, 260});
  // Shifted 40 to the left to make room for the "?" button. The row spans -420 to 340, and a
  // button 96 wide at x 400 starts at 352. The payout row below uses the same shift so that both
  // values line up at the right.
  ScreenKit::Row(sums->transform(), "Processing fee", "processing_free_value", {-40, 60}, 760, Style::kText,
                 Style::kTitleSmall);
  Button* info = ScreenKit::SecondaryButton(sums->transform(), "fee_tips_btn", "?", {400, 60}, {96, 96});
  PanelKit::OnClick(info, [self] {
    if (MoneyWithdrawUI* p = self.get()) p->OnOpenFeeTips();
  });
  ScreenKit::Row(sums->transform(), "You receive", "total_withdraw_value", {-40, -60}, 760, Style::kMoney,
                 Style::kTitle);

  Button* next = PanelKit::PrimaryButton(t, "next_btn", "NEXT", {0, -160}, {760, Style::kButtonHeight});
  PanelKit::OnClick(next, [self] {
    if (MoneyWithdrawUI* p = self.get()) p->OnSubmitBtnClick();
  });
  PanelKit::Body(t, "txt_note", "Payouts are sent by our team after a short review.", {0, -310}, {860, 100})
      ->SetAlignment(TextAnchor::MiddleCenter);

  GameObject* fee = ScreenKit::Dialog(
      t, "obj_fee_tips", "PROCESSING FEE",
      "Every withdrawal carries the processing fee shown on the form. It covers the payout provider's charges and "
      "is taken from the amount you withdraw.");
  // The wallet dialog below has a "btn_close" as well. Both are wired through their pointers, so
  // the shared name does no harm here, but a search by that name from the panel would be
  // ambiguous.
  Button* gotIt = PanelKit::PrimaryButton(fee->transform(), "btn_close", "GOT IT", {0, -260}, {560, Style::kButtonHeight});
  PanelKit::OnClick(gotIt, [self] {
    if (MoneyWithdrawUI* p = self.get()) p->OnCloseFeeTips();
  });

  PanelKit::Body(t, "txt_history_title", "Recent cash-outs", {0, -450}, {860, 60})
      ->SetAlignment(TextAnchor::MiddleCenter);
  // This text stands until the panel replaces it with the history the server returns.
  PanelKit::Label(t, "txt_cash_history", "No cash-outs yet.", {0, -600}, {900, 220}, Style::kBody, false, Style::kText)
      ->SetLineSpacing(1.2f);

  // Taller than the default dialog, to hold a note, the address field, a status text and two
  // buttons. The title sits 90 below the top edge, at y 450, and the note starts at 385.
  GameObject* wallet = ScreenKit::Dialog(t, "obj_withdraw", "PAYOUT WALLET", "", {940, 1080});
  Transform* w = wallet->transform();
  PanelKit::Label(w, "txt_wallet_note", "Payouts are sent to a PayPal account by its e-mail address.", {0, 330},
                  {820, 110}, Style::kBody, false, Style::kTextSecondary)
      ->SetLineSpacing(1.2f);
  ScreenKit::Field(w, "input_wallet_email", "PayPal e-mail", "you@example.com", {0, 150}, {820, 110}, Content::EmailAddress)
      ->SetCharacterLimit(254);
  PanelKit::Label(w, "txt_wallet_status", "", {0, -50}, {820, 200}, Style::kBody, false, Style::kText)
      ->SetLineSpacing(1.2f);
  // Stays reachable after a failed try: the panel reports through txt_wallet_status and finds this
  // button by name.
  Button* confirm = PanelKit::PrimaryButton(w, "btn_confirm", "CASH OUT", {0, -250}, {620, Style::kButtonHeight});
  PanelKit::OnClick(confirm, [self] {
    if (MoneyWithdrawUI* p = self.get()) p->OnConfirmCashOut();
  });
  Button* cancel = ScreenKit::SecondaryButton(w, "btn_close", "CLOSE", {0, -400}, {620, Style::kButtonHeight});
  PanelKit::OnClick(cancel, [self] {
    if (MoneyWithdrawUI* p = self.get()) p->OnCloseWithdrawTips();
  });
  return panel;
}

}  // namespace bd
