/*
 * Checks what happens between pressing a room card in the lobby and the matching panel. The room's
 * currency picks the balance to compare with the fee, and a money room also asks for the location
 * unless it is already known. Entry ends in the matching panel or in the shortfall panel that
 * leads to the shop. Each test opens the lobby with its own rooms and balances, and a test that
 * needs another native platform installs it first.
 */
#include "CompetitionFixture.h"

namespace bd::test {
namespace {

// A native side that records location requests and never answers them.
class SilentNative : public DesktopNative {
 public:
  SilentNative() : DesktopNative("US") {}
  // No answer is ever passed back, so the lookup stays pending; the counter shows how often it was
  // asked for.
  void SetupLocation(const std::string&) override { ++setups; }
  int setups = 0;
};

class RoomEntryTest : public CompetitionFixture {
 protected:
  // The rooms go into the configuration before login and the home scene, so they are there when
  // the lobby builds its cards.
  void Open(int gold, double money, const Json& rooms) {
    Json config = DefaultConfig();
    config["room"] = rooms;
    SetConfig(config);
    Login(gold, money);
    LoadHome();
    InFrame([this] { Panel<GameLobbyUI>()->OpenUI(false); });
    Settle();
  }
  ArenaRoomItemUI* Item(int roomId) {
    for (ArenaRoomItemUI* item : Panel<GameLobbyUI>()->list_match_items)
      if (item->roomID == roomId) return item;
    return nullptr;
  }
  // False when no card has this id, so a missing card fails the caller's ASSERT and is not
  // dereferenced.
  bool PressRoom(int roomId) {
    ArenaRoomItemUI* item = Item(roomId);
    return item && Press(item->btn_Match);
  }
  bool MatchingOpen() { return Panel<MatchingUI>()->IsOpen; }
  BalanceNotEnoughUI* Shortfall() { return Panel<BalanceNotEnoughUI>(); }
};

struct BalanceCase {
  const char* currency;
  float fee;
  int gold;
  double money;
  bool enters;  // otherwise the shortfall panel of the room's currency
};

class BalanceCheckTest : public RoomEntryTest, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(BalanceCheckTest, TheStoredBalanceMustCoverTheFee) {
  const BalanceCase c = GetParam();
  Open(c.gold, c.money, Json::array({RoomJson(4, c.currency, c.fee, {10})}));
  ASSERT_TRUE(PressRoom(4));
  Settle();
  // A money room asks for the location first; its continue button starts the lookup.
  if (std::string(c.currency) == "money") {
    ASSERT_TRUE(Panel<WaitingMsgBoxUI>()->IsOpen);
    ASSERT_TRUE(Press(ButtonAt(Panel<WaitingMsgBoxUI>(), "btn_continue")));
    Settle();
    EXPECT_FALSE(Panel<WaitingMsgBoxUI>()->IsOpen);
  }
  EXPECT_EQ(MatchingOpen(), c.enters);
  // Exactly one of the two panels may be open.
  EXPECT_EQ(Shortfall()->IsOpen, !c.enters);
  if (!c.enters) {
    const bool money = std::string(c.currency) == "money";
    EXPECT_EQ(Shortfall()->obj_money->activeSelf(), money);
    EXPECT_EQ(Shortfall()->obj_chips->activeSelf(), !money);
  }
  // Room entry itself sends nothing to the game server.
  EXPECT_TRUE(Requests("game/match/begin").empty());
}

// A balance equal to the fee is enough. A fee of 100.5 against 100 gold falls short, so the
// fraction is not dropped, and 100000 gold does not help in a money room. An empty currency is a
// gold room too: 4 gold is below the fee of 5, whatever the money balance.
INSTANTIATE_TEST_SUITE_P(Fees, BalanceCheckTest,
                         ::testing::Values(BalanceCase{"chips", 100, 100, 0, true},
                                           BalanceCase{"chips", 100.5f, 100, 0, false},
                                           BalanceCase{"chips", 0, 0, 0, true},
                                           BalanceCase{"money", 5, 0, 5.0, true},
                                           BalanceCase{"money", 5, 100000, 4.9, false},
                                           // Letter case matters: "Money" is a gold room.
                                           BalanceCase{"Money", 5, 5, 0, true},
                                           BalanceCase{"", 5, 4, 100, false}));

TEST_F(RoomEntryTest, AGoldRoomNeedsNoLocation) {
  // "MONEY" in capitals is not the money currency, so room 6 takes its fee of 1 from the gold and
  // asks no location.
  Open(1000, 0, Json::array({RoomJson(2, "chips", 100, {180}), RoomJson(6, "MONEY", 1, {2})}));
  ASSERT_TRUE(PressRoom(6));
  Settle();
  EXPECT_FALSE(Panel<WaitingMsgBoxUI>()->IsOpen);
  EXPECT_TRUE(MatchingOpen());
  EXPECT_EQ(iOSLocationManager::Instance()->locationCLPlacemark, nullptr);
}

TEST_F(RoomEntryTest, AKnownLocationSkipsTheQuestion) {
  Open(0, 50, Json::array({RoomJson(5, "money", 5, {9})}));
  ASSERT_TRUE(PressRoom(5));
  Settle();
  ASSERT_TRUE(Press(ButtonAt(Panel<WaitingMsgBoxUI>(), "btn_continue")));
  Settle();
  ASSERT_NE(iOSLocationManager::Instance()->locationCLPlacemark, nullptr);
  EXPECT_EQ(iOSLocationManager::Instance()->locationCLPlacemark->ISOcountryCode, "US");
  // Going back to the lobby keeps the location found by the first entry, which is why the second
  // entry goes straight to matching.
  InFrame([this] { Panel<MatchingUI>()->ExitMatching(); });
  Settle();
  ASSERT_TRUE(Panel<GameLobbyUI>()->IsOpen);
  ASSERT_TRUE(PressRoom(5));
  Settle();
  EXPECT_FALSE(Panel<WaitingMsgBoxUI>()->IsOpen);
  EXPECT_TRUE(MatchingOpen());
}

TEST_F(RoomEntryTest, AFailedLookupStillLetsThePlayerIn) {
  INativePlatform::Install(std::make_shared<DesktopNative>("none"));
  Open(0, 10, Json::array({RoomJson(5, "money", 5, {9})}));
  ASSERT_TRUE(PressRoom(5));
  Settle();
  ASSERT_TRUE(Press(ButtonAt(Panel<WaitingMsgBoxUI>(), "btn_continue")));
  Settle();
  // The lookup answered but found no place. A failed lookup lets the player in, whereas one that
  // never answers keeps the question open, as the next test shows.
  EXPECT_EQ(iOSLocationManager::Instance()->locationCLPlacemark, nullptr);
  EXPECT_FALSE(Panel<WaitingMsgBoxUI>()->IsOpen);
  EXPECT_TRUE(MatchingOpen());
}

TEST_F(RoomEntryTest, ALocationThatNeverArrivesLeavesTheQuestionOpenAndContinueAsksAgain) {
  // The test keeps its own pointer so that it can read the counter after the installation.
  auto silent = std::make_shared<SilentNative>();
  INativePlatform::Install(silent);
  Open(0, 10, Json::array({RoomJson(5, "money", 5, {9})}));
  ASSERT_TRUE(PressRoom(5));
  Settle();
  auto* box = Panel<WaitingMsgBoxUI>();
  ASSERT_TRUE(Press(ButtonAt(box, "btn_continue")));
  Run(3);
  EXPECT_TRUE(box->IsOpen);
  EXPECT_FALSE(MatchingOpen());
  // The button is busy for a while after a press, then takes a second one.
  Run(WaitingMsgBoxUI::kLoadingSeconds + 1);
  ASSERT_TRUE(Press(ButtonAt(box, "btn_continue")));
  // One request for each of the two presses.
  EXPECT_EQ(silent->setups, 2);
  EXPECT_TRUE(box->IsOpen);
}

TEST_F(RoomEntryTest, TheShortfallPanelLeadsToTheShop) {
  Open(50, 0, Json::array({RoomJson(2, "chips", 100, {180})}));
  ASSERT_TRUE(PressRoom(2));
  Settle();
  ASSERT_TRUE(Shortfall()->IsOpen);
  ASSERT_TRUE(Press(ButtonAt(Shortfall(), "btn_confirm")));
  Settle();
  EXPECT_FALSE(Shortfall()->IsOpen);
  auto* lobby = Panel<GameLobbyUI>();
  EXPECT_TRUE(lobby->IsOpen);
  // Confirming closes the panel and switches the lobby to its shop page without leaving the lobby.
  EXPECT_TRUE(lobby->tgl_shop->isOn());
  EXPECT_TRUE(lobby->obj_shop->activeSelf());
  EXPECT_FALSE(lobby->obj_match->activeSelf());
}

TEST_F(RoomEntryTest, ARoomCardShowsItsRoomInItsCurrency) {
  // The gold room has two prizes, 180 and 20; the card shows the first.
  Open(1000, 0, Json::array({RoomJson(2, "chips", 100, {180, 20}, 0, 10, "Bronze Arena"),
                             RoomJson(5, "money", 0.5f, {1}, 0, 10, "Cash")}));
  ArenaRoomItemUI* gold = Item(2);
  ArenaRoomItemUI* money = Item(5);
  ASSERT_NE(gold, nullptr);
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(TextAt(gold, "room_title"), "Bronze Arena");
  EXPECT_EQ(TextAt(gold, "currency_value"), "180");
  EXPECT_EQ(TextAt(money, "cost_value"), "0.5");
  // Index 0 is the gold colour and index 1 the money colour.
  EXPECT_EQ(gold->txt_currency_value->color(), gold->color_reward[0]);
  EXPECT_EQ(money->txt_currency_value->color(), money->color_reward[1]);
  EXPECT_EQ(gold->img_item_bg->sprite(), gold->bg_sprites[0]);
  UIManager* ui = UIManager::Instance;
  EXPECT_EQ(gold->img_cost_icon->sprite(), ui->GetCurrencyIcon(CurrencyType::chips));
  EXPECT_EQ(money->img_cost_icon->sprite(), ui->GetCurrencyIcon(CurrencyType::money));
  // Without this, the two icon checks above would also pass if both currencies shared one picture.
  EXPECT_NE(ui->GetCurrencyIcon(CurrencyType::chips), ui->GetCurrencyIcon(CurrencyType::money));
}

TEST_F(RoomEntryTest, AnItemFilledByIdTakesTheRoomOfThatId) {
  Open(1000, 0, Json::array({RoomJson(2, "chips", 100, {180}), RoomJson(3, "chips", 500, {900})}));
  ArenaRoomItemUI* item = Item(2);
  ASSERT_NE(item, nullptr);
  // Rebinds the card of room 2 to room 3. The pointer is kept because a search for id 2 would no
  // longer find it.
  item->InitUI(3);
  EXPECT_EQ(item->roomID, 3);
  EXPECT_EQ(TextAt(item, "cost_value"), "500");
  // An unknown id leaves the item without a room: pressing it does nothing.
  item->InitUI(99);
  EXPECT_EQ(item->roomItem, nullptr);
  // The button still takes the press, but with no room behind it neither panel opens.
  ASSERT_TRUE(Press(item->btn_Match));
  Settle();
  EXPECT_FALSE(MatchingOpen());
  EXPECT_FALSE(Shortfall()->IsOpen);
}

}  // namespace
}  // namespace bd::test
