// A restart on the same database file keeps accounts, balances and matches.
#include <chrono>
#include <filesystem>
#include <thread>

#include "ServerFixture.h"
#include "db/Database.h"
#include "db/Schema.h"

namespace bd::server::test {
namespace {

class Persistence : public ServerFixture {};

TEST_F(Persistence, RestartKeepsAccountsBalancesAndMatches) {
  ASSERT_TRUE(StartServer({{"house_rules", {{"wait_seconds", 600}}}}));
  ApiTestClient a = Client("dev-restart");
  const nlohmann::json login = a.LoginAsGuest();
  a.timestampShift = -1;
  RawReply begun = a.Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":2})"}});
  ASSERT_EQ(begun.Code(), 0);
  const nlohmann::json mine = begun.Data()["info"]["mine"];

  StopServer();
  ASSERT_TRUE(StartServer({{"house_rules", {{"wait_seconds", 600}}}}));
  a.port = Port();
  a.timestampShift = -2;
  RawReply info = a.Call("GET", "game/info", {{"game_id", std::to_string(mine["game_id"].get<int>())}});
  ASSERT_EQ(info.Code(), 0) << info.body;
  EXPECT_EQ(info.Data()["mine"]["seed"], mine["seed"]);
  EXPECT_EQ(info.Data()["mine"]["status"], 1);
  EXPECT_EQ(a.Balance()["chips"], 900);

  // The open match is still there for the next player to join.
  ApiTestClient b = Client("dev-restart-b");
  b.LoginAsGuest();
  RawReply joined = b.Call("POST", "game/match/begin", {{"type", "1"}, {"room_params", R"({"id":2})"}});
  EXPECT_EQ(joined.Data()["info"]["mine"]["seed"], mine["seed"]);
  EXPECT_EQ(joined.Data()["info"]["rival"]["name"], login["name"]);
}

TEST_F(Persistence, SchemaIsVersionedAndANewerFileIsRefused) {
  ASSERT_TRUE(StartServer());
  StopServer();
  {
    Database db;
    std::string error;
    ASSERT_TRUE(db.Open(DbPath(), &error));
    auto lock = db.Lock();
    EXPECT_EQ(Schema::CurrentVersion(db), Schema::kVersion);
    db.Exec(OnServerDatabase() ? "UPDATE schema_version SET version = 99" : "PRAGMA user_version=99");
  }
  GameServer server;
  ServerOptions o;
  o.dbPath = DbPath();
  o.quiet = true;
  EXPECT_FALSE(server.Start(o));
  EXPECT_NE(server.LastError().find("newer"), std::string::npos);
}

// A file from the first schema: its accounts survive the upgrade. The replies it stored may hold
// log-in tokens in the clear, so they are dropped: a retry of such a request runs again.
TEST_F(Persistence, UpgradedFileKeepsAccountsAndDropsStoredReplies) {
  if (OnServerDatabase()) GTEST_SKIP() << "a database server starts at the whole schema";
  ApiTestClient device(0, kAuthKey, [this] { return Now(); }, "dev-upgrade");
  Params retried = device.Common();
  retried.push_back({"timezone", "Asian/Shanghai"});
  retried.push_back({"language", "English"});
  retried.push_back({"device_info", "{}"});
  const std::string oldToken(64, 'e');
  const std::string storedBody = R"({"code":0,"message":"ok","data":{"authorization":")" + oldToken + R"("},"time":5})";
  {
    Database db;
    std::string error;
    ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    Schema::Migrate(db, 1);
    ASSERT_EQ(Schema::CurrentVersion(db), 1);
    auto user = db.Prepare("INSERT INTO users(created_at, name, chips) VALUES(1, 'Old Timer', 4321)");
    user->Run();
    auto reply = db.Prepare("INSERT INTO replies(key, body, created_at) VALUES(?1, ?2, ?3)");
    reply->Bind(1, "POST user/guest " + WireSignature(retried, "", kAuthKey)).Bind(2, storedBody).Bind(3, Now()).Run();
  }
  ASSERT_TRUE(StartServer());
  device.port = Port();
  const RawReply again = device.Send("POST", "user/guest", retried, nullptr);
  ASSERT_EQ(again.Code(), 0) << again.body;
  EXPECT_NE(again.Data()["authorization"], oldToken);

  // Changes are stored under the new layout and found again.
  device.token = again.Data()["authorization"];
  Params change = device.Common();
  change.push_back({"index", "3"});
  const RawReply first = device.Send("POST", "user/head", change, &device.token);
  ASSERT_EQ(first.Code(), 0) << first.body;
  EXPECT_EQ(device.Send("POST", "user/head", change, &device.token).body, first.body);
  StopServer();
  Database db;
  std::string error;
  ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
  auto lock = db.Lock();
  EXPECT_EQ(Schema::CurrentVersion(db), Schema::kVersion);
  auto q = db.Prepare("SELECT name, chips FROM users WHERE id = 1");
  ASSERT_TRUE(q->Step());
  EXPECT_EQ(q->Text(0), "Old Timer");
  EXPECT_EQ(q->Int(1), 4321);
  auto old = db.Prepare("SELECT COUNT(*) FROM replies WHERE body LIKE '%eeeeeeee%'");
  ASSERT_TRUE(old->Step());
  EXPECT_EQ(old->Int(0), 0);
}

// The write-ahead log is copied into the database file while the server runs, not only when
// it stops.
TEST_F(Persistence, LogIsCopiedIntoTheFileWhileRunning) {
  if (OnServerDatabase()) GTEST_SKIP() << "the write-ahead log is the SQLite file's own";
  ASSERT_TRUE(StartServer());
  const auto startSize = std::filesystem::file_size(DbPath());
  for (int i = 0; i < 20; ++i) {
    ApiTestClient player = Client("dev-log-" + std::to_string(i));
    ASSERT_TRUE(player.LoginAsGuest().is_object());
  }
  auto size = std::filesystem::file_size(DbPath());
  for (int i = 0; i < 100 && size <= startSize; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    size = std::filesystem::file_size(DbPath());
  }
  EXPECT_GT(size, startSize);
}

// Under steady writing the log is started over between transactions instead of growing for as
// long as the writing lasts.
TEST_F(Persistence, LogIsStartedOverUnderSteadyWriting) {
  if (OnServerDatabase()) GTEST_SKIP() << "the write-ahead log is the SQLite file's own";
  Database db;
  std::string error;
  ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
  db.SetRestartLogFrames(2000);
  auto lock = db.Lock();
  db.Exec("CREATE TABLE pages (b BLOB)");
  const std::string page(4000, 'x');  // one page a row
  auto write = [&](int rows) {
    db.Begin();
    for (int i = 0; i < rows; ++i) db.Prepare("INSERT INTO pages(b) VALUES(?1)")->Bind(1, page).Run();
    db.Commit();
  };
  while (db.WalFrames() < 2000) write(250);
  // Writing on without a pause, as under load. The background pass may hold the checkpoint
  // lock for a moment; then the next gap tries again.
  int previous = db.WalFrames();
  bool startedOver = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!startedOver && std::chrono::steady_clock::now() < deadline) {
    db.KeepLogShort();
    write(2);
    startedOver = db.WalFrames() < previous;
    previous = db.WalFrames();
  }
  EXPECT_TRUE(startedOver);
  EXPECT_LT(db.WalFrames(), 100);  // the last write went to the start of a fresh log
}

TEST_F(Persistence, SecretsComeFromTheEnvironmentWhenSet) {
  ::setenv("BD_SERVER_AUTH_KEY", "AnotherKeyAnotherKeyAnotherKey12", 1);
  ASSERT_TRUE(StartServer());
  ::unsetenv("BD_SERVER_AUTH_KEY");
  ApiTestClient a = Client("dev-env");
  EXPECT_EQ(a.Call("GET", "upgrade/check", {}, false).Code(), 1001);
  a.key = "AnotherKeyAnotherKeyAnotherKey12";
  EXPECT_EQ(a.Call("GET", "upgrade/check", {}, false).Code(), 0);
}

}  // namespace
}  // namespace bd::server::test
