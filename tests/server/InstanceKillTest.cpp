// Three bladeduel-server processes on one database server; one is killed (SIGKILL) while its
// players are in the middle of their requests, and they go on through the others.
#include <atomic>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "admin/ConsolePages.h"
#include "http/ApiCode.h"
#include "support/ServerProcess.h"

namespace bd::server::test {
namespace {

class InstanceKill : public ServerFixture {
 protected:
  void SetUp() override {
    if (!OnServerDatabase()) GTEST_SKIP() << "instances share a database server only";
    ServerFixture::SetUp();
  }
  void TearDown() override {
    for (bd::test::Process& p : processes_) {
      if (p.pid > 0) bd::test::StopWith(p, SIGTERM);
    }
    ServerFixture::TearDown();
  }
  std::vector<bd::test::Process> processes_;
};

// Sends the same signed request until one instance answers it for real: a lost connection, the
// maintenance code or "busy" send it again (byte for byte, so a reply stored by a dead instance
// is found) to the next instance still listed.
RawReply SendUntilAnswered(ApiTestClient& c, const std::vector<int>& ports, std::atomic<int>& next,
                           const std::string& path, const Params& all, bool auth) {
  RawReply r;
  for (int attempt = 0; attempt < 60; ++attempt) {
    c.port = ports[static_cast<size_t>(next++) % ports.size()];
    r = c.Send("POST", path, all, auth ? &c.token : nullptr);
    const int code = r.Code();
    if (code != -1 && code != ApiCode::kMaintenance && code != ApiCode::kBusy) return r;
  }
  return r;
}

TEST_F(InstanceKill, NothingIsLostWhenAnInstanceDiesMidwayAndItsClientsRetryElsewhere) {
  for (int i = 0; i < 3; ++i) {
    processes_.push_back(bd::test::Launch(DbPath()));
    ASSERT_GT(processes_.back().port, 0) << "bladeduel-server did not start on " << DbPath();
  }
  const std::vector<int> ports = {processes_[0].port, processes_[1].port, processes_[2].port};
  constexpr int kPlayers = 24;
  constexpr int kBegins = 3;
  std::atomic<int> answered{0};
  std::vector<int> ok(kPlayers, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kPlayers; ++i) {
    threads.emplace_back([&, i] {
      ApiTestClient c(ports[0], kAuthKey, [this] { return Now(); }, "dev-kill-" + std::to_string(i));
      std::atomic<int> next{i};
      Params login = c.Common();
      login.push_back({"timezone", "UTC"});
      login.push_back({"language", "English"});
      login.push_back({"device_info", "{}"});
      RawReply in = SendUntilAnswered(c, ports, next, "user/guest", login, false);
      if (in.Code() != 0) {
        ADD_FAILURE() << "player " << i << " could not log in: " << in.body;
        answered += kBegins;
        return;
      }
      c.token = in.Data()["authorization"].get<std::string>();
      for (int n = 0; n < kBegins; ++n) {
        c.timestampShift = -10 * n;
        Params begin = c.Common();
        begin.push_back({"type", "1"});
        begin.push_back({"room_params", R"({"id":2})"});
        if (SendUntilAnswered(c, ports, next, "game/match/begin", begin, true).Code() == 0) ++ok[i];
        ++answered;
      }
    });
  }
  // Dies without a word once a third of the begins are through, the rest still to come or under way.
  while (answered < kPlayers * kBegins / 3) std::this_thread::yield();
  kill(processes_[0].pid, SIGKILL);
  for (auto& t : threads) t.join();
  int status = 0;
  waitpid(processes_[0].pid, &status, 0);
  processes_[0].pid = -1;
  if (processes_[0].out) fclose(processes_[0].out);

  for (int i = 0; i < kPlayers; ++i) EXPECT_EQ(ok[i], kBegins) << "player " << i;
  // Each begin took its fee once: three games and 300 gold a player, not one more or less.
  Database db;
  std::string error;
  ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
  auto lock = db.Lock();
  auto q = db.Prepare(
      "SELECT d.udid, u.chips, (SELECT COUNT(*) FROM games g WHERE g.user_id = u.id) FROM users u "
      "JOIN guest_devices d ON d.user_id = u.id");
  int players = 0;
  while (q->Step()) {
    ++players;
    EXPECT_EQ(q->Int(2), kBegins) << q->Text(0);
    EXPECT_EQ(q->Int(1), 1000 - 100 * kBegins) << q->Text(0);
  }
  EXPECT_EQ(players, kPlayers);
  const ConsolePages::LedgerCheck check = ConsolePages::CheckLedger(db);
  EXPECT_EQ(check.mismatched, 0);
  EXPECT_EQ(check.balanceChips, check.ledgerChips);
}

}  // namespace
}  // namespace bd::server::test
