#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "ApiTestClient.h"
#include "GameServer.h"
#include "db/Database.h"
#include "support/TestDatabase.h"
#include "support/FreshDir.h"

namespace bd::server::test {

inline constexpr const char* kAuthKey = "Kx7Qm2Vt9Rb4Nc8Lp3Hd6Zs1Wf5Yg0Ja";

// A server on a fresh database in a temporary folder, with a clock the test can move.
class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bd::test::FreshDir("bd-server-test-");
    dbTarget_ = database_.Make((dir_ / "server.db").string());
  }
  void TearDown() override {
    server_.reset();
    database_.Drop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Fast password hashing and a quiet log unless a test asks otherwise. Tests run many clients
  // at once from the one loopback address, beyond a single peer's share of connections.
  virtual nlohmann::json Overrides() const {
    return {{"accounts", {{"pwhash_opslimit", 1}, {"pwhash_memlimit", 8192}}},
            {"server", {{"max_connections_per_address", 64}}},
            // Workers only when a game needs one, as the tests of broken workers expect.
            {"replay", {{"start_workers", 0}}}};
  }

  // How StartServer starts the test's server (a second instance on the same database too).
  ServerOptions Options(nlohmann::json extra = nlohmann::json::object(), bool maintenance = false) {
    ServerOptions o;
    o.dbPath = DbPath();
    o.quiet = true;
    o.maintenance = maintenance;
    o.configOverrides = Overrides();
    o.configOverrides.merge_patch(extra);
    o.clock = [this] { return Now(); };
    o.replayWorker = replayWorker_;
    return o;
  }
  bool StartServer(nlohmann::json extra = nlohmann::json::object(), bool maintenance = false) {
    server_ = std::make_unique<GameServer>();
    const bool ok = server_->Start(Options(std::move(extra), maintenance));
    EXPECT_TRUE(ok) << server_->LastError();
    return ok;
  }
  void StopServer() { server_.reset(); }

  int64_t Now() const {
    const int64_t fixed = fixedNow_.load();
    return fixed != 0 ? fixed : static_cast<int64_t>(std::time(nullptr)) + shift_.load();
  }
  void FixClock(int64_t t) { fixedNow_ = t; }
  void Advance(int64_t seconds) {
    if (fixedNow_ != 0) fixedNow_ += seconds; else shift_ += seconds;
  }

  ApiTestClient Client(const std::string& udid) {
    return ApiTestClient(server_->Port(), kAuthKey, [this] { return Now(); }, udid);
  }
  // The database of this test: a file, or a database of the test cluster (see TestDatabase).
  std::string DbPath() const { return dbTarget_; }
  // For tests of what only an SQLite file does.
  static bool OnServerDatabase() { return TestDatabase::OnServer(); }
  // Opens `db` on this test's file, without the server, and runs `sql` on it.
  void OpenScratchDatabase(Database& db, const char* sql) {
    std::string error;
    ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    db.Exec(sql);
  }
  int Port() const { return server_->Port(); }

  std::unique_ptr<GameServer> server_;
  std::string replayWorker_;  // empty: this test binary
  std::filesystem::path dir_;
  TestDatabase database_;
  std::string dbTarget_;
  std::atomic<int64_t> fixedNow_{0};
  std::atomic<int64_t> shift_{0};
};

}  // namespace bd::server::test
