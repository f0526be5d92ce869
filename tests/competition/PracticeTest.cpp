// Practice from the home screen: the normal game on a fresh local seed, nothing sent to the game
// server (so nothing settles or rates), the stored match and score parts left alone, and the best
// practice score kept on the device.
#include "CompetitionFixture.h"
#include "competition/PracticeGame.h"
#include "competition/PracticeResultUI.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/GamePlayManager.h"
#include "game/KnifeBot.h"
#include "persistence/LocalDataTool.h"
#include "engine/platform/Resources.h"
#include "scenes/GameScene.h"
#include "ui/LocalizationManager.h"
#include "ui/LocalizedText.h"

namespace bd::test {
namespace {

class PracticeTest : public CompetitionFixture {
 protected:
  void SetUp() override {
    CompetitionFixture::SetUp();
    engine::InstallPhysics(eng);
    eng.Scenes().Register("GameScene", [](engine::Scene& s) {
      GameScene::Build(s);
      CompetitionPanelBuilder::GameScenePanels(s);
    });
    SetConfig(DefaultConfig());
    Login(900, 10);
    LoadHome();
  }
  engine::Button* SceneButton(const std::string& name) {
    for (const auto& obj : eng.Scenes().ActiveScene()->Objects())
      if (obj->IsAlive() && obj->activeInHierarchy() && obj->name() == name)
        if (auto* b = obj->GetComponent<engine::Button>()) return b;
    return nullptr;
  }
  PracticeResultUI* Result() { return Panel<PracticeResultUI>(); }
  // Lets the knife bot play until the practice result is up.
  bool PlayToResult() {
    return RunUntil([this] { return Result() && Result()->IsOpen; }, 60 * 120);
  }
  // Paths of everything the game server was asked, analytics included.
  std::vector<std::string> ServerPaths() {
    std::vector<std::string> out;
    for (const Seen& s : server.Requests()) out.push_back(s.path);
    return out;
  }
};

TEST_F(PracticeTest, APracticeGameSendsNothingAndLeavesTheMatchAndItsScoresAlone) {
  // A match left open by an earlier run, with its score parts on the device.
  const Json room = RoomJson(2, "chips", 100, {180});
  api->PlayerData().SetMatchInfoData(std::make_shared<MatchInfo>(MatchInfo::FromJson(MatchJson(84, 2, 0, room))));
  PlayerInfo::SetCurrentKnifeScore(11);
  PlayerInfo::SetCurrentTimeScore(12);
  PlayerInfo::SetCurrentLivesScore(13);
  PlayerInfo::SetCurrentComboScore(14);
  const size_t before = server.Requests().size();

  KnifeBot::Install(eng, {1.0f, 77});
  ASSERT_TRUE(Press(SceneButton("btn_practice")));
  Frame();
  ASSERT_EQ(ActiveScene(), "GameScene");
  ASSERT_TRUE(PracticeGame::IsActive());
  const int firstSeed = PracticeGame::instance->seed();
  ASSERT_TRUE(PlayToResult());
  const std::vector<Json> ends = Events("game_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["seed"], firstSeed);
  EXPECT_GE(ends[0]["stage"].get<int>(), 2) << "the normal game: stages, then the boss";
  const int score = ends[0]["score"];
  EXPECT_GT(score, 0);
  EXPECT_EQ(Result()->score, score);
  EXPECT_EQ(TextAt(Result(), "score_value"), std::to_string(score));
  EXPECT_TRUE(ActiveAt(Result(), "new_best"));
  EXPECT_EQ(PracticeGame::BestScore(), score);
  EXPECT_EQ(TextAt(Result(), "best_value"), "Best practice score: " + std::to_string(score));
  EXPECT_FALSE(Panel<GameCompleteUI>()->IsOpen) << "no result to submit";

  // Another game from the result: a new seed, the best only ever rising.
  ASSERT_TRUE(Press(ButtonAt(Result(), "btn_again")));
  EXPECT_NE(PracticeGame::instance->seed(), firstSeed);
  ASSERT_TRUE(RunUntil([this] { return Events("game_end").size() == 2 && Result()->IsOpen; }, 60 * 120));
  const int second = Events("game_end")[1]["score"];
  EXPECT_EQ(PracticeGame::BestScore(), std::max(score, second));
  EXPECT_EQ(ActiveAt(Result(), "new_best"), second > score);

  // Nothing of the two games reached a server: no match, no game, no score, no event.
  Settle();
  const std::vector<std::string> paths = ServerPaths();
  EXPECT_EQ(paths.size(), before) << (paths.empty() ? "" : paths.back());
  EXPECT_EQ(PlayerInfo::CurrentKnifeScore(), 11);
  EXPECT_EQ(PlayerInfo::CurrentTimeScore(), 12);
  EXPECT_EQ(PlayerInfo::CurrentLivesScore(), 13);
  EXPECT_EQ(PlayerInfo::CurrentComboScore(), 14);
  EXPECT_EQ(PlayerInfo::PlayerGold(), 900);

  // Home: the match comes back and the best shows under the practice button.
  ASSERT_TRUE(Press(ButtonAt(Result(), "btn_home")));
  Frame();
  Frame();
  EXPECT_EQ(ActiveScene(), "HomeScene");
  EXPECT_FALSE(PracticeGame::IsActive());
  ASSERT_NE(api->PlayerData().MatchInfoData(), nullptr);
  EXPECT_EQ(api->PlayerData().CurrentGameID(), 84);
  engine::Button* practice = SceneButton("btn_practice");
  ASSERT_NE(practice, nullptr);
  MainMenu* home = eng.Scenes().ActiveScene()->FindObjectOfType<MainMenu>();
  ASSERT_NE(home, nullptr);
  ASSERT_NE(home->txt_practice_best, nullptr);
  EXPECT_TRUE(home->txt_practice_best->gameObject()->activeInHierarchy());
  EXPECT_EQ(home->txt_practice_best->text(), "Best practice score: " + std::to_string(PracticeGame::BestScore()));
}

TEST_F(PracticeTest, TheBestScoreOnlyRisesAndNoneIsShownBeforeTheFirstGame) {
  MainMenu* home = eng.Scenes().ActiveScene()->FindObjectOfType<MainMenu>();
  ASSERT_NE(home, nullptr);
  ASSERT_NE(home->txt_practice_best, nullptr);
  EXPECT_FALSE(home->txt_practice_best->gameObject()->activeSelf()) << "no best before a practice game";
  struct Case {
    int score;
    bool newBest;
    int best;
  };
  for (const Case& c : {Case{500, true, 500}, Case{300, false, 500}, Case{500, false, 500}, Case{501, true, 501},
                        Case{0, false, 501}}) {
    EXPECT_EQ(PracticeGame::RecordScore(c.score), c.newBest) << c.score;
    EXPECT_EQ(PracticeGame::BestScore(), c.best) << c.score;
  }
  // Kept in the preference store under its own key, so a later run reads it.
  EXPECT_EQ(LocalDataTool::GetInt(PracticeGame::kBestScoreKey), 501);
  home->RefreshPracticeBest();
  EXPECT_EQ(home->txt_practice_best->text(), "Best practice score: 501");
}

TEST_F(PracticeTest, ANewPlayerMayPractiseBeforeTheWelcomeAndMeetsItAgainAtHome) {
  Login(900, 10, 1, /*showGuide=*/1);
  LoadHome();
  MainMenu* home = eng.Scenes().ActiveScene()->FindObjectOfType<MainMenu>();
  ASSERT_TRUE(home && home->guideCanvas && home->guideCanvas->activeInHierarchy());
  ASSERT_TRUE(Press(SceneButton("btn_guide_practice")));
  Frame();
  ASSERT_EQ(ActiveScene(), "GameScene");
  // Going home before the game has ended: the guide is still due and shows again.
  InFrame([] { PracticeGame::End(); });
  Frame();
  Frame();
  ASSERT_EQ(ActiveScene(), "HomeScene");
  home = eng.Scenes().ActiveScene()->FindObjectOfType<MainMenu>();
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->guideCanvas->activeInHierarchy());
  EXPECT_TRUE(Requests("user/guide_commit").empty());
}

// Every text the practice screens and the records' rating line show is in the table, in each of
// its languages.
TEST_F(PracticeTest, ItsTextsAreInTheLocalizationTableInEveryLanguage) {
  const std::optional<std::string> text = engine::Resources::LoadText(LocalizationManager::mCfgPath);
  ASSERT_TRUE(text);
  const Json table = Json::parse(*text);
  for (const char* key : {"string_practice_button", "string_practice_first", "string_practice_title",
                          "string_practice_best", "string_practice_new_best", "string_practice_again",
                          "string_practice_home", "string_practice_end_boss", "string_practice_end_time",
                          "string_practice_end_lives", "string_records_rating"}) {
    int found = 0;
    for (const Json& item : table["Language"]) {
      if (item.value("id", "") != key) continue;
      ++found;
      for (const char* language : {"America", "England", "Brp", "Ger"})
        EXPECT_FALSE(item.value(language, "").empty()) << key << " in " << language;
    }
    EXPECT_EQ(found, 1) << key;
    EXPECT_NE(LocalizedText(key), key);
  }
  EXPECT_EQ(LocalizedText("string_records_rating", {"1500", "350"}), "Rating: 1500 ±350");
}

}  // namespace
}  // namespace bd::test
