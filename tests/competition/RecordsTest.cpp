/*
 * Drives the lobby's records page with canned history replies and checks what its list and its
 * rating line show. Setup logs in, loads the home scene and opens the lobby. A test then sets a
 * reply and switches to the page, which sends the request and fills the list items from the
 * answer. The reply has to be in place before the switch, because showing the page asks at once.
 * Items stay in the lobby's list between replies, so what one reply left behind matters to the
 * next.
 */
#include "CompetitionFixture.h"

namespace bd::test {
namespace {

class RecordsTest : public CompetitionFixture {
 protected:
  void SetUp() override {
    CompetitionFixture::SetUp();
    SetConfig(DefaultConfig());
    Login();
    LoadHome();
    InFrame([this] { Lobby()->OpenUI(false); });
    Settle();
  }
  GameLobbyUI* Lobby() { return Panel<GameLobbyUI>(); }
  // Shows the records page (from the arenas page), which asks for the history.
  void ShowRecords(const Json& history) {
    Reply("game/history", history);
    // With the records page already up, pressing its toggle would not show it anew. Going through
    // the arenas page first turns the toggle off and on again, so a second call in one test sends
    // a second request.
    if (Lobby()->tgl_match->isOn()) {
      ASSERT_TRUE(Press(ToggleAt(Lobby(), "page_btn_group/record_btn")));
    }
    else {
      ASSERT_TRUE(Press(Lobby()->tgl_match));
      ASSERT_TRUE(Press(ToggleAt(Lobby(), "page_btn_group/record_btn")));
    }
    Settle();
  }
  // Items that a shorter reply left over stay in the list but are inactive, so they are filtered
  // out here.
  std::vector<GameRecordItemUI*> Shown() {
    std::vector<GameRecordItemUI*> out;
    for (GameRecordItemUI* item : Lobby()->list_record_items)
      if (item->gameObject()->activeSelf()) out.push_back(item);
    return out;
  }
  // The scores are fixed at 100 to 90 whatever `win` says, so a record's look has to come from its
  // status and win value. `age` is in seconds before the server's present time.
  static Json Record(int id, int status, int win, const Json& room, int64_t age, const std::string& rival = "Grace") {
    return MatchJson(id, status, win, room, 100, 90, rival, 1, ServerNow() - age);
  }
  enum class Kind { Win, Loss, Pending };
  // Checks all three labels, so two showing at once fails as well as none. The band is compared
  // with the item's own colour fields.
  static void ExpectKind(GameRecordItemUI* item, Kind kind) {
    EXPECT_EQ(item->obj_win_txt->activeSelf(), kind == Kind::Win);
    EXPECT_EQ(item->obj_lose_txt->activeSelf(), kind == Kind::Loss);
    EXPECT_EQ(item->obj_pending_txt->activeSelf(), kind == Kind::Pending);
    const engine::Color band = kind == Kind::Win ? item->winColor : kind == Kind::Loss ? item->loseColor : item->pendingColor;
    EXPECT_EQ(item->img_type_color->color(), band);
  }
};

TEST_F(RecordsTest, EachRecordShowsItsKindRivalAgeAndFee) {
  const Json gold = RoomJson(2, "chips", 100, {180});
  const Json money = RoomJson(5, "money", 0.5f, {1});
  ShowRecords(Json::array({Record(9, 4, 1, gold, 300, "Ann"), Record(8, 6, -1, money, 30),
                           Record(7, 6, 0, gold, 7200), Record(6, 6, 1, money, 3 * 86400)}));
  auto items = Shown();
  ASSERT_EQ(items.size(), 4u);
  ExpectKind(items[0], Kind::Pending);  // status 4 whatever the win value
  ExpectKind(items[1], Kind::Loss);     // -1 is a loss like 0
  ExpectKind(items[2], Kind::Loss);
  ExpectKind(items[3], Kind::Win);
  EXPECT_EQ(items[0]->txt_rival_name->text(), "Ann");
  EXPECT_EQ(items[0]->txt_tianme->text(), "Time: 5 minutes ago");
  // An age of 30 seconds is rounded up to one minute, and the unit is singular. The others divide
  // evenly: 300 / 60 = 5 minutes, 7200 / 3600 = 2 hours.
  EXPECT_EQ(items[1]->txt_tianme->text(), "Time: 1 minute ago");
  EXPECT_EQ(items[2]->txt_tianme->text(), "Time: 2 hours ago");
  EXPECT_EQ(items[3]->txt_tianme->text(), "Time: 3 days ago");
  UIManager* ui = UIManager::Instance;
  EXPECT_EQ(items[0]->txt_cost_value->text(), "100");
  EXPECT_EQ(items[0]->img_cost_icon->sprite(), ui->GetCurrencyIcon(CurrencyType::chips));
  EXPECT_EQ(items[1]->txt_cost_value->text(), "0.5");
  EXPECT_EQ(items[1]->img_cost_icon->sprite(), ui->GetCurrencyIcon(CurrencyType::money));
  EXPECT_EQ(items[0]->img_user_head->sprite(), ui->GetHeadSprite(-1));
  // The fee label hugs its text, so the icon at its right edge sits right after the number.
  for (GameRecordItemUI* item : {items[0], items[1]})
    EXPECT_NEAR(item->txt_cost_value->rectTransform()->size().x,
                item->txt_cost_value->preferredWidth() * GameRecordItemUI::kFitSlack + GameRecordItemUI::kFitMargin,
                0.5f);
  // "100" is longer than "0.5", so a label of constant width would fail here.
  EXPECT_GT(items[0]->txt_cost_value->rectTransform()->size().x, items[1]->txt_cost_value->rectTransform()->size().x);
}

TEST_F(RecordsTest, AShorterHistoryReusesTheFirstItemsAndHidesTheRest) {
  const Json room = RoomJson(2, "chips", 100, {180});
  Json five = Json::array();
  // Gives ids 20 down to 16, with win values 0, 1, 0, 1, 0.
  for (int i = 0; i < 5; ++i) five.push_back(Record(20 - i, 6, i % 2, room, 600));
  ShowRecords(five);
  // A copy of the pointers, so the later comparison shows whether the lobby kept the same item
  // objects.
  std::vector<GameRecordItemUI*> built = Lobby()->list_record_items;
  ASSERT_EQ(Shown().size(), 5u);
  // Showing the page again asks again; the reply rebuilds the list.
  ShowRecords(Json::array({Record(30, 6, 1, room, 60, "Ben"), Record(29, 6, 0, room, 60), Record(28, 6, 1, room, 60)}));
  EXPECT_EQ(Requests("game/history").size(), 3u) << "the lobby's opening and each showing of the page";
  // All five items remain in the list after a reply of three; the last two are merely inactive.
  EXPECT_EQ(Lobby()->list_record_items, built);
  auto items = Shown();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], built[0]);
  EXPECT_EQ(items[0]->mainData->mine->game_id, 30);
  EXPECT_EQ(items[0]->txt_rival_name->text(), "Ben");
  EXPECT_FALSE(built[3]->gameObject()->activeSelf());
  EXPECT_FALSE(built[4]->gameObject()->activeSelf());
  EXPECT_EQ(Param(Requests("game/history")[0], "type"), "1");
  EXPECT_EQ(Param(Requests("game/history")[0], "limit"), "20");
}

TEST_F(RecordsTest, AnUnknownWinValueKeepsTheLookTheItemHad) {
  const Json room = RoomJson(2, "chips", 100, {180});
  ShowRecords(Json::array({Record(40, 6, 1, room, 60)}));
  ASSERT_EQ(Shown().size(), 1u);
  ExpectKind(Shown()[0], Kind::Win);
  // Win value 7 is neither a win nor a loss. The item reused from record 40 keeps its win look,
  // while the rival's name is still updated, so the record itself was applied.
  ShowRecords(Json::array({Record(41, 6, 7, room, 60, "Odd")}));
  ASSERT_EQ(Shown().size(), 1u);
  ExpectKind(Shown()[0], Kind::Win);
  EXPECT_EQ(Shown()[0]->txt_rival_name->text(), "Odd");
}

}  // namespace
}  // namespace bd::test

namespace bd::test {
namespace {

// The records reply of a newer server carries the player's rating in each record's `mine`.
TEST_F(RecordsTest, TheRatingShowsOverTheRecordsWhenTheReplyCarriesIt) {
  const Json room = RoomJson(2, "chips", 100, {180});
  // Builds a normal record and adds the two rating fields to its `mine` object.
  auto rated = [&](int id, double rating, double deviation) {
    Json r = Record(id, 6, 1, room, 600);
    r["mine"]["rating"] = rating;
    r["mine"]["rating_deviation"] = deviation;
    return r;
  };
  ASSERT_NE(Lobby()->txt_rating, nullptr);
  EXPECT_FALSE(Lobby()->txt_rating->gameObject()->activeSelf()) << "nothing before a records reply";

  ShowRecords(Json::array({rated(12, 1623, 87), rated(11, 1623, 87)}));
  EXPECT_TRUE(Lobby()->txt_rating->gameObject()->activeInHierarchy());
  EXPECT_EQ(Lobby()->txt_rating->text(), "Rating: 1623 ±87");
  EXPECT_EQ(Lobby()->list_record_items[0]->mainData->mine->rating, 1623);

  // An older server's records (no rating): the records show as before and the line goes.
  ShowRecords(Json::array({Record(13, 6, 0, room, 60)}));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_FALSE(Lobby()->txt_rating->gameObject()->activeSelf());
  // The rating is optional: a missing one stays empty and does not become 0.
  EXPECT_FALSE(Lobby()->list_record_items[0]->mainData->mine->rating.has_value());

  // A rating that is no number is not shown as one.
  Json odd = Record(14, 6, 1, room, 60);
  // Text in place of the number must hide the line and must not break the reading of the reply.
  odd["mine"]["rating"] = "high";
  ShowRecords(Json::array({odd}));
  EXPECT_FALSE(Lobby()->txt_rating->gameObject()->activeSelf());
}

}  // namespace
}  // namespace bd::test
