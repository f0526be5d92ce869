// Twenty bots of three skills on one server, ten matches each, through the HTTP API: every game
// is played by the knife bot on the match's seed and sent with its input log, which the server
// replays before it settles and rates. Pairs meet within the rating band the opener's wait
// allows, and after ten matches the mean ratings order by skill.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "ServerFixture.h"
#include "engine/platform/Log.h"
#include "game/GameWorld.h"
#include "support/PlayedGame.h"

namespace bd::server::test {
namespace {

constexpr int kBots = 20;
constexpr int kRounds = 10;
constexpr int kBand = 150, kBandPerSecond = 25, kBandMax = 1000;
constexpr int kHouseWait = 5;
// Far enough apart that ten matches order the groups (the report's medians: about 560, 790 and
// 1050 points).
constexpr std::array<float, 3> kSkills = {0.35f, 0.7f, 1.0f};

struct BotGame {
  std::string log;
  int knife = 0, time = 0, lives = 0, combo = 0;
  int Score() const { return knife + time + lives + combo; }
};

// The knife bot's game on `seed`: its input log and its score parts as its client reports them.
BotGame PlayBot(int seed, float skill, uint64_t botSeed) {
  BotGame g;
  // Two hundred games of the client's log lines would bury the test's own output.
  engine::Log::SetEcho(false);
  {
    bd::test::GameWorld w(seed);
    KnifeBot::Install(w.engine(), {skill, botSeed});
    w.RunUntil([&] { return w.manager() && w.manager()->gameEnded(); }, 200);
    if (GamePlayManager* m = w.manager()) {
      g.log = EncodeInputLog(m->inputLog());
      g.knife = m->knife_score;
      g.time = m->time_score;
      g.lives = m->lives_score;
      g.combo = m->combo_score;
    }
  }
  engine::Log::SetEcho(true);
  return g;
}

class RatingLadder : public ServerFixture {
 protected:
  nlohmann::json Overrides() const override {
    nlohmann::json o = ServerFixture::Overrides();
    o["house_rules"] = {{"wait_seconds", kHouseWait},
                        {"result_wait_max_seconds", 0},
                        {"rating_band", kBand},
                        {"rating_band_per_second", kBandPerSecond},
                        {"rating_band_max", kBandMax}};
    return o;
  }
  RawReply Call(ApiTestClient& c, const std::string& method, const std::string& path, const Params& p = {}) {
    c.timestampShift = -(++calls_);  // no two requests share a signature
    return c.Call(method, path, p);
  }
  // Every stored rating, in points.
  std::map<int64_t, double> Ratings() {
    Database db;
    OpenScratchDatabase(db, "SELECT 1");
    auto lock = db.Lock();
    auto q = db.Prepare("SELECT user_id, rating FROM ratings");
    std::map<int64_t, double> out;
    while (q->Step()) out[q->Int(0)] = static_cast<double>(q->Int(1)) / 1000.0;
    return out;
  }
  static double RatingOf(const std::map<int64_t, double>& ratings, int64_t id) {
    auto it = ratings.find(id);
    return it == ratings.end() ? 1500.0 : it->second;
  }
  int calls_ = 0;
};

TEST_F(RatingLadder, TwentyBotsMeetWithinTheirBandAndEndOrderedBySkill) {
  FixClock(1800000000);
  ASSERT_TRUE(StartServer());
  struct Bot {
    ApiTestClient client;
    int group = 0;
    int64_t id = 0;
  };
  std::vector<Bot> bots;
  for (int i = 0; i < kBots; ++i) {
    // Groups interleaved, so neither the ids nor the first arrivals sort by skill: 7, 7 and 6.
    bots.push_back({Client("ladder-" + std::to_string(i)), i % 3});
    bots.back().id = bots.back().client.LoginAsGuest()["user_id"];
  }
  {
    Database db;
    OpenScratchDatabase(db, "UPDATE users SET chips = 1000000");
  }

  int pairs = 0, withinStartingBand = 0, houseGames = 0, rated = 0;
  double widestGap = 0;
  uint64_t shuffle = 0x9E3779B97F4A7C15ull;
  for (int round = 0; round < kRounds; ++round) {
    // A fixed order of arrival per round, one a second.
    std::vector<int> order(kBots);
    for (int i = 0; i < kBots; ++i) order[static_cast<size_t>(i)] = i;
    for (int i = kBots - 1; i > 0; --i) {
      shuffle ^= shuffle << 13;
      shuffle ^= shuffle >> 7;
      shuffle ^= shuffle << 17;
      std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(shuffle % static_cast<uint64_t>(i + 1))]);
    }
    const std::map<int64_t, double> before = Ratings();
    struct Opened {
      int bot;
      int64_t at;
    };
    std::map<int, Opened> openBySeed;
    std::vector<std::pair<int, int>> games(kBots);  // bot -> (game id, seed)
    for (int b : order) {
      Bot& bot = bots[static_cast<size_t>(b)];
      const RawReply r = Call(bot.client, "POST", "game/match/begin",
                              {{"type", "1"}, {"room_params", "{\"id\":2,\"title\":\"Bronze Arena\",\"fee_amount\":100}"}});
      ASSERT_EQ(r.Code(), 0) << r.body;
      const int gameId = r.Data()["info"]["mine"]["game_id"];
      const int seed = r.Data()["info"]["mine"]["seed"];
      games[static_cast<size_t>(b)] = {gameId, seed};
      if (auto it = openBySeed.find(seed); it != openBySeed.end()) {
        // Joined: the gap at match time against the band the opener's wait allows.
        const double gap = std::abs(RatingOf(before, bot.id) - RatingOf(before, bots[static_cast<size_t>(it->second.bot)].id));
        const int64_t waited = Now() - it->second.at;
        const double allowed = std::min<double>(kBand + kBandPerSecond * static_cast<double>(waited), kBandMax);
        EXPECT_LE(gap, allowed + 1e-6) << "round " << round << ": paired " << gap << " apart after " << waited << " s";
        EXPECT_LE(waited, kHouseWait) << "a match the house has taken is not joined";
        ++pairs;
        if (gap <= kBand) ++withinStartingBand;
        widestGap = std::max(widestGap, gap);
        openBySeed.erase(it);
      } else {
        openBySeed[seed] = {b, Now()};
      }
      Advance(1);
    }
    houseGames += static_cast<int>(openBySeed.size());
    // The house takes every seat still open.
    Advance(kHouseWait + 5);
    for (int b = 0; b < kBots; ++b) {
      Bot& bot = bots[static_cast<size_t>(b)];
      const auto [gameId, seed] = games[static_cast<size_t>(b)];
      ASSERT_EQ(Call(bot.client, "POST", "game/begin",
                     {{"game_id", std::to_string(gameId)}, {"game_params", bd::test::WheelParams(seed)}})
                    .Code(),
                0);
      const BotGame g = PlayBot(seed, kSkills[static_cast<size_t>(bot.group)],
                                static_cast<uint64_t>(round) * 1000003ull + static_cast<uint64_t>(b) + 1);
      ASSERT_FALSE(g.log.empty());
      const RawReply end = Call(bot.client, "POST", "game/end",
                                {{"game_id", std::to_string(gameId)},
                                 {"score", std::to_string(g.Score())},
                                 {"score_params", bd::test::ScoreParams(g.knife, g.time, g.lives, g.combo)},
                                 {"input_log", g.log}});
      ASSERT_EQ(end.Code(), 0) << end.body;
    }
    for (int b = 0; b < kBots; ++b) {
      Bot& bot = bots[static_cast<size_t>(b)];
      const std::string gameId = std::to_string(games[static_cast<size_t>(b)].first);
      const nlohmann::json info = Call(bot.client, "GET", "game/info", {{"game_id", gameId}}).Data();
      ASSERT_EQ(info["mine"]["status"], 5) << "every game settles once both results are in: " << info;
      ASSERT_EQ(Call(bot.client, "POST", "game/claim", {{"game_id", gameId}}).Code(), 0);
      ++rated;
    }
  }

  {
    // The server's replays agree with every score the bots' games reported.
    Database db;
    OpenScratchDatabase(db, "SELECT 1");
    auto lock = db.Lock();
    auto q = db.Prepare("SELECT COUNT(*), SUM(verified), SUM(score_mismatch) FROM games");
    ASSERT_TRUE(q->Step());
    EXPECT_EQ(q->Int(0), kBots * kRounds);
    EXPECT_EQ(q->Int(1), kBots * kRounds);
    EXPECT_EQ(q->Int(2), 0);
  }
  const std::map<int64_t, double> after = Ratings();
  std::array<double, 3> sum{}, lowest{1e9, 1e9, 1e9}, highest{};
  std::array<int, 3> count{};
  for (const Bot& bot : bots) {
    const double r = RatingOf(after, bot.id);
    const auto g = static_cast<size_t>(bot.group);
    sum[g] += r;
    ++count[g];
    lowest[g] = std::min(lowest[g], r);
    highest[g] = std::max(highest[g], r);
  }
  std::array<double, 3> mean{};
  for (size_t g = 0; g < 3; ++g) mean[g] = sum[g] / count[g];
  std::printf("ladder: %d games, %d pairs (%d within the starting band of %d, widest gap %.0f), %d against the house\n",
              rated, pairs, withinStartingBand, kBand, widestGap, houseGames);
  for (size_t g = 0; g < 3; ++g)
    std::printf("ladder: skill %.2f: mean rating %.0f (%.0f .. %.0f)\n", kSkills[g], mean[g], lowest[g], highest[g]);

  EXPECT_EQ(rated, kBots * kRounds);
  EXPECT_GT(mean[2], mean[1]);
  EXPECT_GT(mean[1], mean[0]);
  // Most matches are between players; most of those within the starting band.
  EXPECT_GE(pairs * 2 * 2, kBots * kRounds) << "at least half of all games against another player";
  EXPECT_GE(withinStartingBand * 3, pairs * 2) << "two thirds of the pairs within the starting band";
}

}  // namespace
}  // namespace bd::server::test
