/*
 * Runs the home screen's lobby against canned server replies and checks what it shows, sends and
 * stores. A test usually sets the configuration, the records and the replies first, then loads the
 * home scene, opens the lobby directly or through the start button, and lets pending work settle
 * before it looks. The checks read the requests that went out, the reported events, the player
 * data and the panels' own fields. Order matters throughout, because a reply set before or after
 * an opening decides which request it answers.
 */
#include "CompetitionFixture.h"

namespace bd::test {
namespace {

using engine::Button;

// The shared start for the lobby tests: default configuration and a logged-in player, but no scene
// yet. Each test calls LoadHome itself, so it can still change records, replies or log-in data
// that must be in place before the home screen appears.
class LobbyTest : public CompetitionFixture {
 protected:
  void SetUp() override {
    CompetitionFixture::SetUp();
    SetConfig(DefaultConfig());
    Login();
  }
  GameLobbyUI* Lobby() { return Panel<GameLobbyUI>(); }
  // The home screen's start button, as the player presses it.
  void PressPlay() {
    // Searches the live objects by name because the button belongs to the scene and not to a
    // panel. The assertions below are fatal only for this helper: they return from PressPlay, and
    // the calling test goes on with its next line.
    Button* play = nullptr;
    for (auto& obj : eng.Scenes().ActiveScene()->Objects())
      if (obj->IsAlive() && obj->name() == "btn_play") play = obj->GetComponent<Button>();
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(Press(play));
  }
  // The list keeps items that are no longer needed and merely deactivates them, so its size is not
  // the number of rooms the player sees. Tests that care about visible rooms count here and not in
  // list_match_items.
  std::vector<ArenaRoomItemUI*> ShownRooms() {
    std::vector<ArenaRoomItemUI*> out;
    for (ArenaRoomItemUI* item : Lobby()->list_match_items)
      if (item->gameObject()->activeSelf()) out.push_back(item);
    return out;
  }
};

// --- the record check ------------------------------------------------------------------------

enum class Act { Nothing, GiveUp, ResumeViaResult, Resume, Submit, Settle };

// One row of the decision table: the record's status, whether its room forbids leaving (1) or not
// (0), and how the lobby is reached. With continueGame true the test presses the start button;
// with false it opens the lobby directly.
struct RecordCase {
  int status;
  int cannotExit;
  bool continueGame;
  Act expected;
};

class RecordCheckTest : public LobbyTest, public ::testing::WithParamInterface<RecordCase> {};

// Puts one record, game 31, through the check and then classifies the outcome by which endpoints
// were called and whether the game scene was loaded. The third MatchJson argument marks a win and
// is set only for status 5, the one row kind that leads to a settlement.
TEST_P(RecordCheckTest, ActsOnTheRecordAsItsStatusAndRoomSay) {
  const RecordCase c = GetParam();
  const Json room = RoomJson(2, "chips", 100, {180}, c.cannotExit);
  SetRecords(Json::array({MatchJson(31, c.status, c.status == 5 ? 1 : 0, room, 250, 120)}));
  // The server still says the same when the opened lobby asks again.
  Reply("game/history", Json::array({MatchJson(31, c.status, c.status == 5 ? 1 : 0, room, 250, 120)}));
  // Answers the ResumeViaResult rows, where the game scene is loaded after the result has been
  // asked for.
  Reply("game/match/end", MatchJson(31, c.status, 0, room));
  LoadHome();
  if (c.continueGame) PressPlay();
  else Lobby()->OpenUI(false);
  Settle();

  // Counted once everything has settled, so a request sent late in the chain is included. The
  // counts are unsigned, so a sum of 0 below means that each of them is 0.
  const size_t giveUps = Requests("game/give_up").size();
  const size_t results = Requests("game/match/end").size();
  const size_t ends = Requests("game/end").size();
  const size_t claims = Requests("game/claim").size();
  const bool loaded = ActiveScene() == "GameScene";
  switch (c.expected) {
    case Act::Nothing:
      EXPECT_EQ(giveUps + results + ends + claims, 0u);
      EXPECT_FALSE(loaded);
      // The lobby panel can be looked up only while its scene is there, so the pointer is checked
      // before IsOpen is read through it.
      ASSERT_NE(Lobby(), nullptr);
      EXPECT_TRUE(Lobby()->IsOpen);
      break;
    case Act::GiveUp:
      // Fatal on purpose: the next line indexes the first request, which would be out of range if
      // none had been sent.
      ASSERT_EQ(giveUps, 1u);
      EXPECT_EQ(Param(Requests("game/give_up")[0], "game_id"), "31");
      EXPECT_EQ(results + ends + claims, 0u);
      EXPECT_FALSE(loaded);
      break;
    case Act::ResumeViaResult:
      ASSERT_EQ(results, 1u);
      // The result asked for is the record's game, not whatever game this run held.
      EXPECT_EQ(Param(Requests("game/match/end")[0], "game_id"), "31");
      EXPECT_EQ(giveUps, 0u);
      EXPECT_TRUE(loaded);
      break;
    case Act::Resume:
      EXPECT_TRUE(loaded);
      EXPECT_EQ(giveUps + results + ends, 0u);
      EXPECT_EQ(api->PlayerData().CurrentGameID(), 31);
      break;
    case Act::Submit:
      ASSERT_EQ(ends, 1u);
      EXPECT_EQ(Param(Requests("game/end")[0], "game_id"), "31");
      EXPECT_TRUE(Panel<GameCompleteUI>()->IsOpen);
      EXPECT_FALSE(loaded);
      break;
    case Act::Settle:
      ASSERT_EQ(claims, 1u);
      EXPECT_EQ(Param(Requests("game/claim")[0], "game_id"), "31");
      EXPECT_TRUE(Panel<SettlementUI>()->IsOpen);
      // The claim also moves the stored record from 5 to 6. Status 6 is one for which the table
      // expects nothing, so the same game is not settled again at the next check.
      EXPECT_EQ(api->PlayerData().gameRecordData[0]->mine->status, 6);
      break;
  }
}

// How the rows read: statuses 1, 2 and 3 act only from the start button, and there cannotExit 1
// turns each of them into a give-up. Statuses 4 and 6 do nothing either way. Status 5 settles from
// both entries, and also with cannotExit 1. For example {2, 0, true} resumes game 31, {2, 1, true}
// gives it up, and {2, 1, false} leaves it alone.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordCheckTest,
    ::testing::Values(RecordCase{1, 0, true, Act::ResumeViaResult}, RecordCase{1, 1, true, Act::GiveUp},
                      RecordCase{1, 0, false, Act::Nothing}, RecordCase{2, 0, true, Act::Resume},
                      RecordCase{2, 1, true, Act::GiveUp}, RecordCase{2, 1, false, Act::Nothing},
                      RecordCase{3, 0, true, Act::Submit}, RecordCase{3, 1, true, Act::GiveUp},
                      RecordCase{3, 0, false, Act::Nothing}, RecordCase{4, 0, true, Act::Nothing},
                      RecordCase{4, 0, false, Act::Nothing}, RecordCase{5, 0, false, Act::Settle},
                      RecordCase{5, 1, true, Act::Settle}, RecordCase{6, 0, true, Act::Nothing},
                      RecordCase{6, 0, false, Act::Nothing}));

TEST_F(LobbyTest, FromTheStartButtonAnUnfinishedGameComesBeforeASettledOne) {
  const Json room = RoomJson(2, "chips", 100, {180});
  // The settled game 40 stands first in the list and the unfinished game 39 second, so taking the
  // first record that needs something would pick the wrong one. The start button must go past 40,
  // resume 39 and send no claim.
  SetRecords(Json::array({MatchJson(40, 5, 1, room), MatchJson(39, 2, 0, room)}));
  LoadHome();
  PressPlay();
  Settle();
  EXPECT_EQ(ActiveScene(), "GameScene");
  EXPECT_EQ(api->PlayerData().CurrentGameID(), 39);
  EXPECT_TRUE(Requests("game/claim").empty());
}

TEST_F(LobbyTest, ASettledRecordIsShownOnceThenMarkedClaimed) {
  const Json room = RoomJson(2, "chips", 100, {180});
  SetRecords(Json::array({MatchJson(41, 5, 1, room)}));
  // A history reply that left the server before the claim went through still says 5.
  Reply("game/history", Json::array({MatchJson(41, 5, 1, room)}));
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  ASSERT_TRUE(Panel<SettlementUI>()->IsOpen);
  ASSERT_TRUE(Press(ButtonAt(Panel<SettlementUI>(), "btn_next")));
  Settle();
  EXPECT_FALSE(Panel<SettlementUI>()->IsOpen);
  EXPECT_TRUE(Lobby()->IsOpen);
  EXPECT_EQ(Requests("game/claim").size(), 1u);
  // The second opening meets the outdated reply with status 5 again. It must neither show the
  // settlement nor claim, so the count stays at 1: what was already claimed here outweighs what
  // the history says.
  Lobby()->OpenUI(false);
  Settle();
  EXPECT_FALSE(Panel<SettlementUI>()->IsOpen);
  EXPECT_EQ(Requests("game/claim").size(), 1u);
}

TEST_F(LobbyTest, TheHistoryReplyRebuildsRecordsAndSettlesWhileTheLobbyIsOpen) {
  const Json room = RoomJson(2, "chips", 100, {180});
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  // Set only after the opening has settled, so the opening's own history request cannot see game
  // 50. Whatever is settled and claimed below therefore comes from the reply to the records page.
  Reply("game/history", Json::array({MatchJson(50, 5, 0, room, 90, 130), MatchJson(49, 6, 1, room)}));
  ASSERT_TRUE(Press(ToggleAt(Lobby(), "page_btn_group/record_btn")));
  Settle();
  EXPECT_EQ(Requests("game/history").size(), 2u) << "at the opening and for the page";
  EXPECT_EQ(Lobby()->list_record_items.size(), 2u);
  // Status 5 found by the check that follows the reply: a loss, claimed.
  EXPECT_TRUE(Panel<SettlementUI>()->IsOpen);
  // The event names the outcome from the record's win flag: game 50 carries 0 and gives "failure".
  // Game 43 in the next test carries 1 and gives "vectory", which has to match letter for letter.
  EXPECT_EQ(Events("settlement").back()["type"], "failure");
  EXPECT_EQ(Requests("game/claim").size(), 1u);
}

TEST_F(LobbyTest, EveryGameDecidedSinceItWasWaitingIsClaimedWhenTheLobbyOpens) {
  const Json room = RoomJson(2, "chips", 100, {180});
  // As the records stood at log-in: both games still waiting for their rival.
  SetRecords(Json::array({MatchJson(43, 4, 0, room, 300), MatchJson(42, 4, 0, room, 250)}));
  LoadHome();
  Reply("game/history", Json::array({MatchJson(43, 5, 1, room, 300, 200), MatchJson(42, 5, 0, room, 250, 260)}));
  // Both claims receive this same reply, and the gold still ends at 1180. The balance is therefore
  // a new total that replaces the old one, not an amount to add, and the order in which the claims
  // arrive does not change the result.
  Reply("game/claim", Json{{"balance", {{"money", 0}, {"chips", 1180}}}});
  Lobby()->OpenUI(false);
  Settle();
  EXPECT_EQ(Requests("game/history").size(), 1u) << "the lobby asks for the records as it opens";
  ASSERT_TRUE(Panel<SettlementUI>()->IsOpen);
  EXPECT_EQ(Events("settlement").back()["type"], "vectory");
  EXPECT_EQ(Events("settlement").back()["game_id"], 43);
  EXPECT_EQ(PlayerInfo::PlayerGold(), 1180) << "the winner is paid without a visit to the records";
  // The settlement shows the first; the other decided game is claimed at once as well (the two
  // claims leave in one frame, in no promised order).
  std::set<std::string> claimed;
  for (const Seen& claim : Requests("game/claim")) claimed.insert(Param(claim, "game_id"));
  EXPECT_EQ(claimed, (std::set<std::string>{"42", "43"}));
  // The set above would swallow a game claimed twice, so the plain count is checked as well.
  EXPECT_EQ(Requests("game/claim").size(), 2u);
  ASSERT_TRUE(Press(ButtonAt(Panel<SettlementUI>(), "btn_next")));
  Settle();
  EXPECT_FALSE(Panel<SettlementUI>()->IsOpen);
  EXPECT_TRUE(Lobby()->IsOpen);
  EXPECT_EQ(Requests("game/claim").size(), 2u) << "nothing is claimed twice";
  EXPECT_EQ(Events("settlement").size(), 1u);
}

TEST_F(LobbyTest, TheFirstRecordsPageAfterLogInIsFetched) {
  const Json room = RoomJson(2, "chips", 100, {180});
  // The rival's name tells the two sources apart: "FromLogIn" comes from the log-in records,
  // "Latest" only from the reply set below. Status 6 keeps a settlement from opening in between.
  SetRecords(Json::array({MatchJson(44, 6, 1, room, 0, 0, "FromLogIn")}));
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  // Opening the lobby already asks for the history, so the page's own request is measured against
  // this count and not against zero.
  const size_t asked = Requests("game/history").size();
  Reply("game/history", Json::array({MatchJson(45, 6, 0, room, 0, 0, "Latest"), MatchJson(44, 6, 1, room)}));
  ASSERT_TRUE(Press(ToggleAt(Lobby(), "page_btn_group/record_btn")));
  Settle();
  EXPECT_EQ(Requests("game/history").size(), asked + 1);
  ASSERT_FALSE(Lobby()->list_record_items.empty());
  EXPECT_EQ(Lobby()->list_record_items[0]->txt_rival_name->text(), "Latest");
}

// --- the room list -----------------------------------------------------------------------------

TEST_F(LobbyTest, RoomsAppearAtTheFirstOpeningAfterTheConfigurationArrived) {
  // Empties the configuration that SetUp stored, as if it had not arrived yet. With no rooms to
  // list, Is_match_loaded has to stay false, otherwise the later opening would take the empty list
  // as finished and show no rooms.
  api->ConfigMgr() = ServerConfigData{};
  LoadHome();
  Lobby()->OpenUI(true);
  Settle();
  EXPECT_TRUE(Lobby()->list_match_items.empty());
  EXPECT_FALSE(Lobby()->Is_match_loaded);

  SetConfig(DefaultConfig());
  Lobby()->OpenUI(false);
  Settle();
  // The tutorial room (cannotExit 1) is never listed.
  auto rooms = ShownRooms();
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(rooms[0]->roomID, 2);
  EXPECT_EQ(rooms[1]->roomID, 3);
  EXPECT_EQ(rooms[2]->roomID, 5);
  // The prize appears in two labels, both 180 for room 2, while the entry cost of 100 has its own.
  EXPECT_EQ(TextAt(rooms[0], "currency_value"), "180");
  EXPECT_EQ(TextAt(rooms[0], "currency_price_value"), "180");
  EXPECT_EQ(TextAt(rooms[0], "cost_value"), "100");
  EXPECT_EQ(TextAt(rooms[0], "player_count"), "2");
  EXPECT_EQ(TextAt(rooms[2], "cost_value"), "5");
}

TEST_F(LobbyTest, TheRoomListIsBuiltOnceAndReusedUnchanged) {
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  std::vector<ArenaRoomItemUI*> first = Lobby()->list_match_items;
  ASSERT_EQ(first.size(), 3u);
  Json changed = DefaultConfig();
  // A fourth room arrives after the list was built. Since the list is already marked as loaded,
  // reopening keeps the same three item pointers and room 8 does not appear.
  changed["room"].push_back(RoomJson(8, "chips", 50, {90}));
  SetConfig(changed);
  Lobby()->OpenUI(false);
  Settle();
  EXPECT_EQ(Lobby()->list_match_items, first);
  EXPECT_EQ(ShownRooms().size(), 3u);
}

TEST_F(LobbyTest, RoomItemsAreReusedByPositionAndSurplusOnesHidden) {
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  std::vector<ArenaRoomItemUI*> built = Lobby()->list_match_items;
  ASSERT_EQ(built.size(), 3u);
  Json fewer = DefaultConfig();
  // One room for three existing items: the first item is filled anew with room 7 and the other two
  // are hidden, not destroyed. The cost 0.5 is exact as a float, so the label can be compared as
  // "0.5" without rounding noise.
  fewer["room"] = Json::array({RoomJson(7, "money", 0.5f, {1})});
  SetConfig(fewer);
  Lobby()->Is_match_loaded = false;  // a lobby that had not listed rooms yet
  Lobby()->LoadMatchGamelist();
  EXPECT_EQ(Lobby()->list_match_items, built);
  auto rooms = ShownRooms();
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0], built[0]);
  EXPECT_EQ(rooms[0]->roomID, 7);
  EXPECT_EQ(TextAt(rooms[0], "cost_value"), "0.5");
}

// --- shop ------------------------------------------------------------------------------------

struct ShopCase {
  // amounts is how many charge entries the configuration holds, shown how many buttons should be
  // visible. With six buttons on the page, 8 amounts still show 6, and 0 amounts hide them all.
  int amounts;
  size_t shown;
};

class ShopCaptionTest : public LobbyTest, public ::testing::WithParamInterface<ShopCase> {};

TEST_P(ShopCaptionTest, EachAmountGetsOneButtonUpToTheButtonsThere) {
  const ShopCase c = GetParam();
  Json config = DefaultConfig();
  config["charge"] = Json::array();
  // Builds the amounts 5, 10, 15 and so on, so the button at index 2 must read "$15". The caption
  // check below relies on buttons and captions sharing one index.
  for (int i = 0; i < c.amounts; ++i) config["charge"].push_back({{"id", i + 1}, {"type", 1}, {"amount", 5 * (i + 1)}});
  SetConfig(config);
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  ASSERT_TRUE(Press(ToggleAt(Lobby(), "page_btn_group/shop_btn")));
  Settle();
  ASSERT_EQ(Lobby()->btn_shopItems.size(), 6u);
  size_t shown = 0;
  for (size_t i = 0; i < Lobby()->btn_shopItems.size(); ++i) {
    if (!Lobby()->btn_shopItems[i]->gameObject()->activeSelf()) continue;
    ++shown;
    EXPECT_EQ(Lobby()->txt_shop_btns[i]->text(), "$" + std::to_string(5 * (i + 1)));
  }
  EXPECT_EQ(shown, c.shown);
  EXPECT_TRUE(Lobby()->obj_shop->activeSelf());
  EXPECT_FALSE(Lobby()->obj_match->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Amounts, ShopCaptionTest,
                         ::testing::Values(ShopCase{5, 5}, ShopCase{8, 6}, ShopCase{0, 0}));

TEST_F(LobbyTest, AShopButtonOffersItsAmountAfterTheRegionCheck) {
  std::vector<int> opened;
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  // Set after the scene has started: the deposit panel installs its own hook when it starts.
  GameLobbyUI::openDeposit = [&](const ChargeItem& c) { opened.push_back(c.amount); };
  ASSERT_TRUE(Press(ToggleAt(Lobby(), "page_btn_group/shop_btn")));
  Settle();
  // Index 2 of the default amounts is 20, the only value the hook may have collected by the end.
  ASSERT_TRUE(Press(Lobby()->btn_shopItems[2]));
  Lobby()->OnCallRecharge(9);  // outside the amounts: ignored
  EXPECT_EQ(opened, std::vector<int>{20});
}

TEST_F(LobbyTest, OnIOSTheShopAsksForTheLocationFirst) {
  GameLobbyUI::platformIsIOS = true;
  std::vector<int> opened;
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  // Set after the scene has started: the deposit panel installs its own hook when it starts.
  GameLobbyUI::openDeposit = [&](const ChargeItem& c) { opened.push_back(c.amount); };
  // The tap alone opens only the message box. The deposit for index 0, amount 5, must wait until
  // the player has pressed continue there, which is why the list is checked as empty first.
  Lobby()->OnCallRecharge(0);
  Settle();
  auto* box = Panel<WaitingMsgBoxUI>();
  ASSERT_TRUE(box->IsOpen);
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(Press(ButtonAt(box, "btn_continue")));
  Settle();
  EXPECT_FALSE(box->IsOpen);
  EXPECT_EQ(opened, std::vector<int>{5});
}

TEST_F(LobbyTest, OnIOSAFailedLookupInTheShopShowsTheNetworkMessage) {
  GameLobbyUI::platformIsIOS = true;
  // Replaces the native layer with one whose location lookup brings no usable answer, so pressing
  // continue ends in the network message and not in the deposit.
  INativePlatform::Install(std::make_shared<DesktopNative>("none"));
  bool opened = false;
  GameLobbyUI::openDeposit = [&](const ChargeItem&) { opened = true; };
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  Lobby()->OnCallRecharge(0);
  Settle();
  ASSERT_TRUE(Press(ButtonAt(Panel<WaitingMsgBoxUI>(), "btn_continue")));
  Settle();
  EXPECT_FALSE(opened);
  ASSERT_TRUE(Panel<MessageBoxUI>()->IsOpen);
  EXPECT_EQ(Panel<MessageBoxUI>()->txt_content->text(), "NETWORK ERROR, PLEASE CHECK YOUR NETWORK AND RETRY");
}

// --- login bonus -----------------------------------------------------------------------------

TEST_F(LobbyTest, TheLoginBonusShowsTheGoldWonAndIsNotOfferedAgain) {
  // Logs in again over SetUp's log-in, this time with the bonus unclaimed. The reply's chips are a
  // new total: the panel shows the difference, 1500 - 1000 = "+500", while the lobby label shows
  // the total as "1.5K".
  Login(1000, 2.5, /*loginRewardClaimed=*/0);
  Reply("knife/login_reward", Json{{"money", 2.5}, {"chips", 1500}});
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  ASSERT_TRUE(Press(ToggleAt(Lobby(), "page_btn_group/shop_btn")));
  Settle();
  ASSERT_TRUE(Lobby()->btn_login_bonus->interactable());
  EXPECT_TRUE(Lobby()->obj_login_bonus_tips->activeSelf());
  EXPECT_TRUE(Lobby()->obj_login_bonus_tips_tglBtn->activeSelf());
  ASSERT_TRUE(Press(Lobby()->btn_login_bonus));
  Settle();
  ASSERT_TRUE(Panel<LoginBonusUI>()->IsOpen);
  EXPECT_EQ(Panel<LoginBonusUI>()->txt_content->text(), "+500");
  EXPECT_EQ(PlayerInfo::PlayerGold(), 1500);
  EXPECT_EQ(Lobby()->txt_gold_value->text(), "1.5K");
  EXPECT_FALSE(Panel<WaitingUI>()->IsOpen);
  EXPECT_FALSE(Lobby()->btn_login_bonus->interactable());
  EXPECT_FALSE(Lobby()->obj_login_bonus_tips->activeSelf());
  EXPECT_FALSE(Lobby()->obj_login_bonus_tips_tglBtn->activeSelf());
}

TEST_F(LobbyTest, ARefusedLoginBonusIsMarkedClaimedWithoutAPanel) {
  Login(1000, 0, /*loginRewardClaimed=*/0);
  // A refusal counts as already claimed: the flag becomes 1 and the button goes dead, so the
  // player cannot keep asking. The waiting panel has to close on this path too, and the gold stays
  // at 1000.
  Refuse("knife/login_reward", 1301);
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  Lobby()->OnClickLoginBonus();
  Settle();
  EXPECT_FALSE(Panel<LoginBonusUI>()->IsOpen);
  EXPECT_FALSE(Panel<WaitingUI>()->IsOpen);
  EXPECT_EQ(PlayerInfo::PlayerGold(), 1000);
  EXPECT_FALSE(Lobby()->btn_login_bonus->interactable());
  EXPECT_EQ(api->PlayerData().LoginData()->login_reward_claimed, 1);
}

// --- labels ----------------------------------------------------------------------------------

TEST_F(LobbyTest, BalancesFollowEveryChangeInTheLobbyButNotInTheTopBar) {
  Login(1000, 12);
  LoadHome();
  Settle();
  auto* top = Panel<TopPanelUI>();
  ASSERT_TRUE(top->IsOpen);  // opened by the home screen
  EXPECT_EQ(top->txt_user_name->text(), "Tester");
  EXPECT_EQ(top->txt_user_id->text(), "ID: 77");
  EXPECT_EQ(top->txt_true_money->text(), "12.0");
  Lobby()->OpenUI(false);
  Settle();
  EXPECT_EQ(Lobby()->txt_user_nick->text(), "Tester");
  EXPECT_EQ(Lobby()->txt_user_id->text(), "ID: 77");
  EXPECT_EQ(Lobby()->txt_money_value->text(), "12.0");
  // No frame runs between this call and the checks, so the lobby label is updated within SetGold
  // itself. The top bar keeps its old text until it is opened again, and it shortens differently:
  // 2500000 is "2.5M" in the lobby but "2M" there.
  GameData::SetGold(2500000);
  EXPECT_EQ(Lobby()->txt_gold_value->text(), "2.5M");
  EXPECT_EQ(top->txt_game_gold->text(), "1000");
  top->OpenUI();
  EXPECT_EQ(top->txt_game_gold->text(), "2M");
}

TEST_F(LobbyTest, TheStartButtonOpensTheMatchPage) {
  LoadHome();
  Lobby()->OpenUI(false);
  Settle();
  ASSERT_TRUE(Press(ToggleAt(Lobby(), "page_btn_group/shop_btn")));
  Settle();
  // Closes the lobby while the shop page is selected. The start button must not bring that page
  // back but switch toggle and pages to the matches.
  Lobby()->CloseUI();
  Settle();
  PressPlay();
  Settle();
  EXPECT_TRUE(Lobby()->IsOpen);
  EXPECT_TRUE(Lobby()->tgl_match->isOn());
  EXPECT_TRUE(Lobby()->obj_match->activeSelf());
  EXPECT_FALSE(Lobby()->obj_shop->activeSelf());
  EXPECT_FALSE(Lobby()->obj_record->activeSelf());
}

}  // namespace
}  // namespace bd::test
