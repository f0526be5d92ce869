/*
 * Walks one logged-in player through the lobby, shop, bonus, result and matching panels and writes
 * a PNG of each stop under /tmp/shots. Server answers are queued with Reply ahead of the press or
 * call that uses them, so the order of the steps matters. Several panels are closed before the
 * next one opens, because they share one home scene and would otherwise stay in later pictures.
 */
#include "competition/CompetitionFixture.h"
#include "engine/render/SdlOffscreenFrontEnd.h"
#include "engine/render/SdlPictureIO.h"
#include "engine/physics/PhysicsSystem.h"
#include "scenes/GameScene.h"

namespace bd::test {
namespace {
class Tour : public CompetitionFixture {
 protected:
  std::unique_ptr<engine::SdlOffscreenFrontEnd> fe;
  // Settles first so that the panels are at rest, then presents, so that the file holds the
  // current state. It needs fe, which the test creates before its first picture.
  void Shot(const std::string& name) {
    Settle();
    fe->Present();
    fe->WriteScreenshot("/tmp/shots/" + name + ".png");
  }
};
TEST_F(Tour, Screens) {
  engine::SdlPictureIO::Install();
  fe = engine::SdlOffscreenFrontEnd::Create(540, 960);
  ASSERT_TRUE(fe);
  SetConfig(DefaultConfig());
  Login(2500, 12.5, 0);
  const Json room = RoomJson(2, "chips", 100, {180}, 0, 10, "Bronze Arena");
  LoadHome();
  Shot("t_home");
  auto* lobby = Panel<GameLobbyUI>();
  InFrame([&] { lobby->OpenUI(false); });
  Shot("t_lobby");
  // The four matches lie 5 minutes, 2 hours, 25 hours and about 46 days before the server's time,
  // so the records list has ages of very different size to show.
  Reply("game/history", Json::array({MatchJson(9, 4, 0, room, 500, 0, "Grace", 1, ServerNow() - 300),
     MatchJson(8, 6, 1, room, 800, 420, "Tom", 2, ServerNow() - 7200),
     MatchJson(7, 6, -1, RoomJson(5, "money", 2, {3}), 300, 520, "Sofia", 5, ServerNow() - 90000),
     MatchJson(6, 6, 0, room, 120, 300, "Babala", 6, ServerNow() - 4000000)}));
  Press(ToggleAt(lobby, "page_btn_group/record_btn"));
  Shot("t_records");
  Press(ToggleAt(lobby, "page_btn_group/shop_btn"));
  Shot("t_shop");
  Reply("knife/login_reward", Json{{"money", 12.5}, {"chips", 2700}});
  Press(lobby->btn_login_bonus);
  Shot("t_bonus");
  InFrame([&] { Panel<LoginBonusUI>()->CloseUI(); });
  Press(lobby->tgl_match);
  InFrame([&] { for (auto* it : lobby->list_match_items) if (it->roomID == 5) it->OnClickBtn(); });
  Shot("t_location");
  InFrame([&] { Panel<WaitingMsgBoxUI>()->CloseUI(); Panel<BalanceNotEnoughUI>()->OpenUI(CurrencyType::money); });
  Shot("t_shortfall");
  InFrame([&] { Panel<BalanceNotEnoughUI>()->CloseUI(); Panel<GameGuideUI>()->OpenUI(); });
  Shot("t_guide");
  InFrame([&] { Panel<GameGuideUI>()->CloseUI(); });
  // The four parts add up to 120 + 35 + 20 + 14 = 189, the score used in the replies and matches
  // below; change them together.
  PlayerInfo::SetCurrentKnifeScore(120); PlayerInfo::SetCurrentTimeScore(35); PlayerInfo::SetCurrentLivesScore(20); PlayerInfo::SetCurrentComboScore(14);
  api->PlayerData().SetMatchInfoData(std::make_shared<MatchInfo>(MatchInfo::FromJson(MatchJson(12, 2, 0, room))));
  Reply("game/end", MatchJson(12, 4, 0, room, 189, 0, "Grace", 1));
  InFrame([&] { Panel<GameCompleteUI>()->OpenUI(); });
  Shot("t_result");
  Press(ButtonAt(Panel<GameCompleteUI>(), "btn_submit"));
  Shot("t_waiting");
  InFrame([&] { Panel<SettlementUI>()->OpenUI(SettlementType::failure, std::make_shared<MatchInfo>(MatchInfo::FromJson(MatchJson(12, 5, 0, room, 189, 260, "Grace", 1)))); });
  Shot("t_lost");
  InFrame([&] { Panel<SettlementUI>()->OpenUI(SettlementType::waiting, std::make_shared<MatchInfo>(MatchInfo::FromJson(MatchJson(13, 4, 0, room, 189, 0, "Grace", 1)))); });
  Shot("t_settle_wait");
  Reply("game/match/begin", Json{{"info", MatchJson(14, 1, 0, room)}, {"balance", {{"money", 12.5}, {"chips", 2600}}}});
  Reply("game/match/end", MatchJson(14, 1, 0, room, 0, 0, "Angela", 4));
  InFrame([&] { Panel<MatchingUI>()->OpenUI(2); });
  // Gives the matching panel 5.5 seconds to work through the two replies queued above before the
  // picture is taken.
  Run(5.5f);
  Shot("t_matched");
}
}  // namespace
}  // namespace bd::test
