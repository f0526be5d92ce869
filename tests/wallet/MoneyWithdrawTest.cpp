// The withdrawal form's cents arithmetic, fee rules and pages, and the amount texts it uses.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "WalletTestSupport.h"
#include "game/GameData.h"
#include "wallet/FloatText.h"
#include "wallet/MoneyWithdrawUI.h"

namespace bd::test {
namespace {

TEST(FloatTextTest, GeneralFormAndTolerantReading) {
  // Results carry at most seven significant digits: 104 * 0.01f reads as 1.04 despite its rounding
  // error, and the eight digits of 12345678 switch to the exponent form. Negative zero loses its
  // sign.
  struct Out {
    float value;
    const char* text;
  } outs[] = {{22.5f, "22.5"}, {10, "10"}, {0, "0"}, {-0.0f, "0"}, {3.5f, "3.5"}, {104 * 0.01f, "1.04"},
              {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"}, {0.1f + 0.2f, "0.3"}, {-2.25f, "-2.25"}};
  for (const Out& o : outs) EXPECT_EQ(FloatText::General(o.value), o.text) << o.value;

  // For rows with ok false the value is not compared. Words such as nan and inf, hex digits and
  // numbers too large for a float are refused, though C's own parser knows those forms.
  struct In {
    const char* text;
    bool ok;
    float value;
  } ins[] = {{"5", true, 5},        {" 4.567 ", true, 4.567f}, {"1,000.5", true, 1000.5f}, {"-3", true, -3},
             {"+2", true, 2},       {".5", true, 0.5f},        {"5.", true, 5},           {"1e2", true, 100},
             {"", false, 0},        {".", false, 0},           {"abc", false, 0},         {"1.2.3", false, 0},
             {"1e", false, 0},      {"nan", false, 0},         {"inf", false, 0},         {"1e99", false, 0},
             {"0x10", false, 0},    {"--1", false, 0}};
  for (const In& i : ins) {
    auto v = FloatText::ParseFloat(i.text);
    EXPECT_EQ(v.has_value(), i.ok) << i.text;
    if (v && i.ok) {
      EXPECT_FLOAT_EQ(*v, i.value) << i.text;
    }
  }
  EXPECT_EQ(FloatText::ParseInt32(" 0005 "), 5);
  EXPECT_EQ(FloatText::ParseInt32("-12"), -12);
  // One above the largest 32-bit value, so it must be refused and not wrap round.
  EXPECT_FALSE(FloatText::ParseInt32("2147483648"));
  EXPECT_FALSE(FloatText::ParseInt32("12a"));
  EXPECT_FALSE(FloatText::ParseInt32("1.0"));
}

TEST(WithdrawCentsTest, TypedTextIsReadAsDecimalCentsExactly) {
  struct Case {
    const char* typed;
    std::optional<int64_t> cents;
  } cases[] = {{"4.567", 456}, {"1.05", 105},    {"2.10", 210},     {"1.55", 155},  {"5", 500},
               {"1.5", 150},   {"10", 1000},     {"0.07", 7},       {"0.999", 99},  {" 3 ", 300},
               {"1,000.5", 100050}, {"1e2", 10000}, {"1.5e-1", 15}, {"-1.234", -124}, {"0", 0},
               {"abc", std::nullopt}, {"", std::nullopt}, {"1e99", std::nullopt}};
  // Extra digits are rounded down, not to the nearest cent: 4.567 gives 456 and 0.999 gives 99.
  // Downwards also holds below zero, where -1.234 gives -124.
  for (const Case& c : cases) EXPECT_EQ(FloatText::ParseCents(c.typed), c.cents) << c.typed;
  struct Out {
    int64_t cents;
    const char* text;
  } outs[] = {{456, "4.56"}, {210, "2.1"}, {1000, "10"}, {5, "0.05"}, {0, "0"}, {-300, "-3"}};
  for (const Out& o : outs) EXPECT_EQ(FloatText::CentsText(o.cents), o.text) << o.cents;
}

// Opens the withdrawal panel with a fee of 1.5 and a balance of 10, the two numbers behind the
// expected totals in the tests. The fee and balance are set before OpenUI, which fills the labels
// from them.
class MoneyWithdrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    rig = std::make_unique<ClientRig>("http://127.0.0.1:1/api/");
    panel = rig->Panel<MoneyWithdrawUI>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(ConfigManager::Instance && ConfigManager::Instance->globleGameInfo);
    ConfigManager::Instance->globleGameInfo->withdraw_fee_amount = 1.5f;
    GameData::SetMoney(10);
    panel->OpenUI();
    rig->Run(0.7f);
  }
  void TearDown() override {
    rig.reset();
    engine::Log::SetEcho(true);
  }
  std::string Total() { return panel->txt_total_withdraw_amount->text(); }
  engine::InputField* Input() { return panel->input_withdraw_amount; }

  TempStores stores;
  // Built before SetUp runs, so it also catches the line logged when the panel opens.
  LogCapture logs;
  std::unique_ptr<ClientRig> rig;
  MoneyWithdrawUI* panel = nullptr;
};

TEST_F(MoneyWithdrawTest, OpensWithBalanceFeeAndNothingToPay) {
  EXPECT_TRUE(panel->IsOpen);
  EXPECT_EQ(panel->txt_account_balance_value->text(), "$10");
  EXPECT_EQ(panel->txt_processing_free_value->text(), "$1.5");
  EXPECT_EQ(Total(), "$0");
  // With no amount typed there is nothing to withdraw, so the total reads $0 rather than the
  // negative fee.
  EXPECT_FALSE(panel->btn_next->interactable());
  EXPECT_FALSE(panel->obj_fee_tips->activeSelf());
  EXPECT_FALSE(panel->obj_withdraw_tips->activeSelf());
  EXPECT_TRUE(logs.Contains("Withdraw_enter"));
}

TEST_F(MoneyWithdrawTest, AmountsAgainstBalanceAndFee) {
  // An amount passes when it is above the fee and not above the balance, so exactly 10 is accepted
  // and exactly 1.5 is not. The total is the amount cut to cents less the fee: 4.567 becomes 456,
  // and 456 - 150 leaves 306, shown as $3.06.
  struct Case {
    const char* typed;
    const char* whileTyping;  // total label after typing
    const char* field;        // the input after the edit ends
    const char* total;        // total label after the edit ends
    bool next;
  } cases[] = {
      {"12", "$0", "", "$0", false},          // above the balance: cleared while typing
      {"5", "$3.5", "5", "$3.5", true},
      {"1.5", "$0", "", "$0", false},         // not above the fee
      {"4.567", "$3.06", "4.56", "$3.06", true},
      {"1.05", "$0", "", "$0", false},
      {"2.10", "$0.6", "2.1", "$0.6", true},     // no cent lost to single precision
      {"1.55", "$0.05", "1.55", "$0.05", true},
      {"10", "$8.5", "10", "$8.5", true},
      {"abc", "$0", "", "$0", false},         // not a number: the field takes no letters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Input()->SetText("");
    panel->OpenUI();
    // The edit is left open here, so the label can be read while typing; ending it below is what
    // rewrites or clears the field.
    TypeInto(Input(), c.typed, false);
    EXPECT_EQ(Total(), c.whileTyping);
    Input()->DeactivateInputField();
    EXPECT_EQ(Input()->text(), c.field);
    EXPECT_EQ(Total(), c.total);
    EXPECT_EQ(panel->btn_next->interactable(), c.next);
  }
}

TEST_F(MoneyWithdrawTest, TextThatIsNoNumberLeavesTheLabels) {
  TypeInto(Input(), "5");
  ASSERT_EQ(Total(), "$3.5");
  // Called directly, because the field itself takes no letters and would not pass such text on.
  // Unreadable text must leave the last good total and button state as they were.
  panel->OnInputValueChange("five");
  panel->OnInputEditEnd("-");
  EXPECT_EQ(Total(), "$3.5");
  EXPECT_TRUE(panel->btn_next->interactable());
}

TEST_F(MoneyWithdrawTest, FeePageAndAGuestIsToldToBindFirst) {
  panel->OnOpenFeeTips();
  EXPECT_TRUE(panel->obj_fee_tips->activeSelf());
  panel->OnCloseFeeTips();
  EXPECT_FALSE(panel->obj_fee_tips->activeSelf());
  EXPECT_TRUE(panel->IsOpen);

  TypeInto(Input(), "5");
  EXPECT_EQ(panel->amountCents(), 500);
  // For a guest this opens the page with the request to bind an e-mail and without the wallet
  // address field. Confirm there only closes that page.
  ASSERT_TRUE(panel->btn_next->Click());
  EXPECT_TRUE(panel->obj_withdraw_tips->activeSelf());
  EXPECT_NE(panel->txt_wallet_status->text().find("Bind an e-mail"), std::string::npos);
  EXPECT_FALSE(panel->input_wallet_email->gameObject()->activeSelf());
  // Read before Confirm, so the later comparison shows that the balance was not touched.
  const float money = GameData::Money();
  ASSERT_TRUE(panel->btn_confirm->Click());
  rig->Run(0.7f);
  EXPECT_FALSE(panel->obj_withdraw_tips->activeSelf());
  EXPECT_TRUE(panel->IsOpen) << "the form stays for a later try";
  EXPECT_FALSE(logs.Contains("Withdraw_succeed")) << "nothing was withdrawn";
  EXPECT_EQ(GameData::Money(), money);
  EXPECT_EQ(engine::HttpClient::Find()->Started(), 0u) << "a guest's cash-out is not sent";
}

}  // namespace
}  // namespace bd::test
