// Whole competitions: the reference game server in this process, bladeduel clients as headless
// bots in their own processes, each with its own data folder (its own device and guest).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "ClientProcess.h"
#include "GameServer.h"
#include "db/Database.h"
#include "support/TestCertificates.h"

namespace bd::test {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The shipped server configuration: a new guest's gold and room 2's fee and first reward.
constexpr int kGuestGold = 1000;
constexpr int kRoom2Fee = 100;
constexpr int kRoom2Reward = 180;

class CompetitionE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> n{0};
    dir = std::filesystem::temp_directory_path() /
          ("bd_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir);
    server::ServerOptions options;
    options.dbPath = (dir / "server.db").string();
    options.quiet = true;
    ASSERT_TRUE(server.Start(options)) << server.LastError();
  }
  void TearDown() override {
    server.Stop();
    std::filesystem::remove_all(dir);
  }

  std::vector<std::string> BotArgs(const std::string& name, int room, float timeScale) {
    return BotArgsFor(server, name, room, timeScale);
  }
  std::vector<std::string> BotArgsFor(const server::GameServer& to, const std::string& name, int room, float timeScale) {
    return {"--headless",
            "--bot",
            "--json",
            "--server",
            to.ApiBaseUrl(),
            "--analytics",
            to.AnalyticsBaseUrl(),
            "--data-dir",
            (dir / name).string(),
            "--room",
            std::to_string(room),
            "--time-scale",
            std::to_string(timeScale),
            "--matches",
            "1"};
  }

  // A second server on its own database, serving HTTPS with the throwaway certificate.
  void StartHttps(server::GameServer& tls) {
    const TestCertificates& certs = TestCertificates::Get();
    ASSERT_TRUE(certs.Ready()) << "the openssl command could not make test certificates";
    server::ServerOptions options;
    options.dbPath = (dir / "tls-server.db").string();
    options.quiet = true;
    options.tlsCertPath = certs.Cert("server");
    options.tlsKeyPath = certs.Key("server");
    ASSERT_TRUE(tls.Start(options)) << tls.LastError();
  }

  // The decided settlement a client printed last ("" when none).
  static std::string Decided(const ClientProcess& c) {
    std::string type;
    for (const Json& e : c.Events("settlement"))
      if (e["type"] != "waiting") type = e["type"].get<std::string>();
    return type;
  }

  std::filesystem::path dir;
  server::GameServer server;
};

TEST_F(CompetitionE2ETest, TwoBotsInOneRoomDuelOnTheSameWheels) {
  ClientProcess a(BotArgs("a", 2, 4));
  ClientProcess b(BotArgs("b", 2, 4));
  ASSERT_TRUE(a.Started());
  ASSERT_TRUE(b.Started());
  EXPECT_EQ(a.Wait(240s), 0);
  EXPECT_EQ(b.Wait(240s), 0);

  auto ma = a.Events("matched"), mb = b.Events("matched");
  ASSERT_EQ(ma.size(), 1u);
  ASSERT_EQ(mb.size(), 1u);
  EXPECT_EQ(ma[0]["seed"], mb[0]["seed"]);
  EXPECT_EQ(ma[0]["room"], 2);

  auto ga = a.Events("game_end"), gb = b.Events("game_end");
  ASSERT_EQ(ga.size(), 1u);
  ASSERT_EQ(gb.size(), 1u);
  EXPECT_EQ(ga[0]["seed"], ma[0]["seed"]);
  EXPECT_EQ(gb[0]["seed"], mb[0]["seed"]);
  // The wheels both were dealt, stage by stage, as far as the shorter game got.
  const Json& wa = ga[0]["wheels"];
  const Json& wb = gb[0]["wheels"];
  ASSERT_FALSE(wa.empty());
  ASSERT_FALSE(wb.empty());
  for (size_t i = 0; i < std::min(wa.size(), wb.size()); ++i) EXPECT_EQ(wa[i], wb[i]) << "stage " << i + 1;

  // One wins and one loses; the winner is paid the reward once the claim is answered.
  const std::string ra = Decided(a), rb = Decided(b);
  ASSERT_FALSE(ra.empty());
  ASSERT_FALSE(rb.empty());
  EXPECT_NE(ra, rb);
  const ClientProcess& winner = ra == "vectory" ? a : b;
  const ClientProcess& loser = ra == "vectory" ? b : a;
  ASSERT_FALSE(winner.Events("balance").empty());
  ASSERT_FALSE(loser.Events("balance").empty());
  EXPECT_EQ(winner.Events("balance").back()["gold"], kGuestGold - kRoom2Fee + kRoom2Reward);
  EXPECT_EQ(loser.Events("balance").back()["gold"], kGuestGold - kRoom2Fee);
  // The server's tie rule decides equal scores: still one winner.
  const int sa = ga[0]["score"], sb = gb[0]["score"];
  if (sa != sb) {
    EXPECT_EQ(ra == "vectory", sa > sb);
  }
  // Settled on the server's replays, which agree with what the honest bots played.
  server::Database db;
  std::string error;
  ASSERT_TRUE(db.Open((dir / "server.db").string(), &error)) << error;
  auto lock = db.Lock();
  auto q = db.Prepare("SELECT score, reported_score, verified, score_mismatch, end_reason FROM games ORDER BY score");
  std::vector<int64_t> scores;
  while (q->Step()) {
    EXPECT_EQ(q->Int(2), 1) << "verified";
    EXPECT_EQ(q->Int(3), 0) << "no difference between reported and replayed";
    EXPECT_EQ(q->Int(0), q->Int(1));
    EXPECT_FALSE(q->Text(4).empty());
    scores.push_back(q->Int(0));
  }
  EXPECT_EQ(scores, (std::vector<int64_t>{std::min(sa, sb), std::max(sa, sb)}));
}

TEST_F(CompetitionE2ETest, AClientKilledMidMatchResumesItFromTheLobby) {
  int seed = 0, gameId = 0;
  {
    ClientProcess first(BotArgs("k", 2, 2));
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitFor([](const Json& e) { return e["event"] == "scene" && e["name"] == "GameScene"; }, 120s));
    auto matched = first.Events("matched");
    ASSERT_EQ(matched.size(), 1u);
    seed = matched[0]["seed"];
    gameId = matched[0]["game_id"];
    std::this_thread::sleep_for(1500ms);  // into the game
    first.Kill();
    EXPECT_TRUE(first.Events("game_end").empty());
  }
  ClientProcess again(BotArgs("k", 2, 2));
  ASSERT_TRUE(again.Started());
  EXPECT_EQ(again.Wait(240s), 0);
  // No new match: the lobby's record check took up the old one and its game was played.
  EXPECT_TRUE(again.Events("matched").empty());
  auto ends = again.Events("game_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["seed"], seed);
  auto settlements = again.Events("settlement");
  ASSERT_FALSE(settlements.empty());
  EXPECT_EQ(settlements.back()["game_id"], gameId);
  EXPECT_NE(settlements.back()["type"], "waiting");
  ASSERT_FALSE(again.Events("balance").empty());
  const int gold = again.Events("balance").back()["gold"];
  EXPECT_EQ(gold, Decided(again) == "vectory" ? kGuestGold - kRoom2Fee + kRoom2Reward : kGuestGold - kRoom2Fee);
}

// The app itself over HTTPS: its --ca-file option trusts the deployment's own authority, and the
// start-up, the match, the settlement and the claim all go through.
TEST_F(CompetitionE2ETest, ABotPlaysAWholeMatchOverHttps) {
  server::GameServer tls;
  ASSERT_NO_FATAL_FAILURE(StartHttps(tls));
  ASSERT_EQ(tls.ApiBaseUrl().rfind("https://", 0), 0u);
  std::vector<std::string> args = BotArgsFor(tls, "s", 2, 4);
  args.insert(args.end(), {"--ca-file", TestCertificates::Get().Ca()});
  ClientProcess bot(args);
  ASSERT_TRUE(bot.Started());
  EXPECT_EQ(bot.Wait(240s), 0);
  EXPECT_TRUE(bot.Events("connection_lost").empty());
  EXPECT_EQ(bot.Events("matched").size(), 1u);
  EXPECT_EQ(bot.Events("game_end").size(), 1u);
  EXPECT_FALSE(Decided(bot).empty());
  ASSERT_FALSE(bot.Events("balance").empty());
  const int gold = bot.Events("balance").back()["gold"];
  EXPECT_EQ(gold, Decided(bot) == "vectory" ? kGuestGold - kRoom2Fee + kRoom2Reward : kGuestGold - kRoom2Fee);
  tls.Stop();
}

// Without the authority the same client trusts nothing there and plays nothing.
TEST_F(CompetitionE2ETest, WithoutTheCaFileTheBotStopsAtConnectionLost) {
  server::GameServer tls;
  ASSERT_NO_FATAL_FAILURE(StartHttps(tls));
  ClientProcess bot(BotArgsFor(tls, "n", 2, 4));
  ASSERT_TRUE(bot.Started());
  EXPECT_TRUE(bot.WaitFor([](const Json& e) { return e["event"] == "connection_lost"; }, 60s));
  bot.Kill();
  EXPECT_TRUE(bot.Events("matched").empty());
  tls.Stop();
}

// Transport settings that cannot be honoured stop the app before it sends anything: a plain
// http:// address of another machine (as an option: a bad value; from the environment: a failed
// start) and a CA file without a certificate.
TEST_F(CompetitionE2ETest, UnsafeOrBrokenTransportSettingsStopTheAppAtStart) {
  const std::string noCerts = (dir / "empty.pem").string();
  std::ofstream(noCerts) << "no certificate here\n";
  struct Case {
    std::vector<std::string> args;
    const char* analyticsEnv;
    int status;
  };
  const std::string https = "https://127.0.0.1:1/api/";
  const Case cases[] = {
      {{"--server", "http://192.0.2.7:9/api/"}, nullptr, 2},
      {{"--server", https, "--analytics", "http://192.0.2.7:9/analytics/"}, nullptr, 2},
      {{"--server", https}, "http://192.0.2.7:9/analytics/", 1},
      {{"--server", https, "--ca-file", noCerts}, nullptr, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = {"--headless", "--json", "--data-dir", (dir / ("start" + std::to_string(n++))).string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.analyticsEnv) ::setenv("BLADEDUEL_ANALYTICS", c.analyticsEnv, 1);
    ClientProcess app(args);
    ::unsetenv("BLADEDUEL_ANALYTICS");
    ASSERT_TRUE(app.Started());
    EXPECT_EQ(app.Wait(60s), c.status);
    EXPECT_TRUE(app.All().empty()) << "the app got as far as its first scene";
  }
}

TEST_F(CompetitionE2ETest, ARoomTheLobbyDoesNotListEndsTheBotWithAnError) {
  ClientProcess bot(BotArgs("t", 1, 4));
  ASSERT_TRUE(bot.Started());
  EXPECT_EQ(bot.Wait(120s), 2);
  auto done = bot.Events("bot_done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["reason"], "room not listed");
  EXPECT_TRUE(bot.Events("matched").empty());
}

// The app as a player starts it, embedded server and all: twenty matches on a fast game clock.
// Every reply is taken for the match it was sent for, so no match replays an earlier one (the
// server would refuse its start with 2007 and its score with 2004).
TEST_F(CompetitionE2ETest, TwentyMatchesOnAFastClockRunThrough) {
  const std::filesystem::path data = dir / "long";
  ClientProcess bot({"--headless", "--bot", "--json", "--matches", "20", "--time-scale", "8", "--data-dir", data.string()});
  ASSERT_TRUE(bot.Started());
  EXPECT_EQ(bot.Wait(280s), 0);
  auto done = bot.Events("bot_done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["reason"], "matches played");
  EXPECT_EQ(done[0]["matches"], 20);
  // Twenty matches of their own: twenty games begun, each a new game id.
  auto matched = bot.Events("matched");
  std::set<int> games;
  for (const Json& m : matched) games.insert(m["game_id"].get<int>());
  EXPECT_EQ(games.size(), matched.size());
  EXPECT_GE(matched.size(), 20u);
  std::ifstream log(data / "log.txt");
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  for (const char* refusal : {R"("code":2007)", R"("code":2004)"})
    EXPECT_EQ(text.find(refusal), std::string::npos) << refusal;
}

// Practice through the app: the bot presses practice on the home screen and plays again from the
// practice result. The server sees a log-in and no match, game or rating; the best practice score
// outlives the process.
TEST_F(CompetitionE2ETest, PracticeGamesReachNoMatchAndTheirBestOutlivesTheApp) {
  auto practice = [this](int games) {
    return std::vector<std::string>{"--headless", "--bot", "--json", "--server", server.ApiBaseUrl(), "--analytics",
                                    server.AnalyticsBaseUrl(), "--data-dir", (dir / "practice").string(),
                                    "--time-scale", "8", "--practice", "--games", std::to_string(games)};
  };
  int best = 0;
  {
    ClientProcess bot(practice(2));
    ASSERT_TRUE(bot.Started());
    ASSERT_EQ(bot.Wait(180s), 0);
    auto done = bot.Events("bot_done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["reason"], "practice played");
    EXPECT_EQ(done[0]["practice_games"], 2);
    EXPECT_EQ(done[0]["matches"], 0);
    auto ends = bot.Events("practice_end");
    ASSERT_EQ(ends.size(), 2u);
    for (const Json& e : ends) best = std::max(best, e["score"].get<int>());
    EXPECT_EQ(ends[1]["best"], best);
    auto starts = bot.Events("practice");
    ASSERT_GE(starts.size(), 2u);
    EXPECT_NE(starts[0]["seed"], starts[1]["seed"]) << "a fresh seed each game";
    EXPECT_TRUE(bot.Events("matched").empty());
    EXPECT_GE(bot.Events("game_end").size(), 2u);
  }
  {
    server::Database db;
    std::string error;
    ASSERT_TRUE(db.Open((dir / "server.db").string(), &error)) << error;
    auto lock = db.Lock();
    for (const char* count : {"SELECT COUNT(*) FROM matches", "SELECT COUNT(*) FROM games", "SELECT COUNT(*) FROM ratings"}) {
      auto q = db.Prepare(count);
      ASSERT_TRUE(q->Step());
      EXPECT_EQ(q->Int(0), 0) << count;
    }
  }
  // A new run of the same device starts from the best kept by the last one.
  ClientProcess again(practice(1));
  ASSERT_TRUE(again.Started());
  ASSERT_EQ(again.Wait(180s), 0);
  auto ends = again.Events("practice_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["best"], std::max(best, ends[0]["score"].get<int>()));
}

TEST_F(CompetitionE2ETest, TheAppStartsOverAnEmptyKeyFile) {
  const std::filesystem::path data = dir / "emptykey";
  std::filesystem::create_directories(data);
  std::ofstream(data / "secure.key").close();
  ClientProcess app({"--headless", "--scene", "GameScene", "--frames", "30", "--data-dir", data.string()});
  ASSERT_TRUE(app.Started());
  EXPECT_EQ(app.Wait(60s), 0);
  EXPECT_EQ(std::filesystem::file_size(data / "secure.key"), 32u);
  std::ifstream log(data / "log.txt");
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find("secure storage key damaged (0 bytes): a new key was made"), std::string::npos);
}

}  // namespace
}  // namespace bd::test
