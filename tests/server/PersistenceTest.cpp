// A restart on the same database file keeps accounts, balances and matches.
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
    db.Exec("PRAGMA user_version=99");
  }
  GameServer server;
  ServerOptions o;
  o.dbPath = DbPath();
  o.quiet = true;
  EXPECT_FALSE(server.Start(o));
  EXPECT_NE(server.LastError().find("newer"), std::string::npos);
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
