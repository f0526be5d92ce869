// The database-server back end: which targets reach it, how its SQL is translated, and what a
// client hears while the database server is away.
#include <gtest/gtest.h>

#include <string>

#include "ServerFixture.h"
#include "db/Database.h"
#include "http/ApiCode.h"
#include "pg/PgDialect.h"

namespace bd::server::test {
namespace {

TEST(ServerTargets, URLsAndKeywordFormsAreServersAndPathsAreFiles) {
  const struct {
    const char* target;
    bool server;
  } cases[] = {
      {"postgresql://bd@db.example.org:5432/bladeduel", true},
      {"postgres://bd@/bladeduel?host=/run/postgresql", true},
      {"host=/run/postgresql dbname=bladeduel", true},
      {"  dbname = bladeduel", true},
      {"bladeduel-server.db", false},
      {"/var/lib/bladeduel/server.db", false},
      {"data/host=1.db", false},
      {"./postgresql://x", false},
      {"", false},
      {"=x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Database::IsServerTarget(c.target), c.server) << c.target;
}

TEST(PgDialectTest, PlaceholdersAndTwoArgumentMaxMinAreTranslatedQuotesLeftAlone) {
  const struct {
    const char* sqlite;
    const char* postgres;
  } cases[] = {
      {"SELECT a FROM t WHERE b = ?1 AND c = ?12", "SELECT a FROM t WHERE b = $1 AND c = $12"},
      {"UPDATE t SET x = MAX(x, ?2) WHERE id = ?1", "UPDATE t SET x = GREATEST(x, $2) WHERE id = $1"},
      {"SELECT MAX(id) FROM t", "SELECT MAX(id) FROM t"},
      {"SELECT min (a, b), Min(c) FROM t", "SELECT LEAST (a, b), Min(c) FROM t"},
      {"SELECT MIN(?7, ?5 + ?6 * MAX(0, ?8 - m.created_at))", "SELECT LEAST($7, $5 + $6 * GREATEST(0, $8 - m.created_at))"},
      {"SELECT MAX(COALESCE((SELECT id FROM r LIMIT 1), 0), (SELECT MAX(id) FROM r))",
       "SELECT GREATEST(COALESCE((SELECT id FROM r LIMIT 1), 0), (SELECT MAX(id) FROM r))"},
      {"SELECT 'MAX(a, b) ?1', \"?2\" FROM t WHERE a = ?3", "SELECT 'MAX(a, b) ?1', \"?2\" FROM t WHERE a = $3"},
      {"SELECT 'it''s ?1' || ?1", "SELECT 'it''s ?1' || $1"},
      {"SELECT ? FROM t", "SELECT ? FROM t"},
      {"SELECT TOMAX(a, b), MAX_A(a, b)", "SELECT TOMAX(a, b), MAX_A(a, b)"},
      {"SELECT MAX(CASE WHEN a THEN 1 ELSE 0 END)", "SELECT MAX(CASE WHEN a THEN 1 ELSE 0 END)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PgDialect::Translate(c.sqlite), c.postgres) << c.sqlite;
}

class LostDatabase : public ServerFixture {};

// The database server drops every connection of this database (as on a restart): the request
// that meets it is answered with the maintenance code at once, and the next ones are served on
// connections opened again.
TEST_F(LostDatabase, ARequestMeetingALostConnectionGetsMaintenanceAndTheNextIsServed) {
  if (!OnServerDatabase()) GTEST_SKIP() << "an SQLite file has no connection to lose";
  ASSERT_TRUE(StartServer());
  ApiTestClient a = Client("dev-lost");
  ASSERT_FALSE(a.LoginAsGuest().is_null());
  a.timestampShift = -1;
  ASSERT_EQ(a.Call("POST", "user/name", {{"name", "Before"}}).Code(), 0);
  ASSERT_GT(database_.EndConnections(), 0);
  a.timestampShift = -2;
  const RawReply met = a.Call("POST", "user/name", {{"name", "During"}});
  EXPECT_EQ(met.Code(), ApiCode::kMaintenance) << met.body;
  int code = -1;
  for (int attempt = 0; attempt < 5 && code != 0; ++attempt) {
    a.timestampShift = -3 - attempt;
    code = a.Call("POST", "user/name", {{"name", "After"}}).Code();
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(a.LoginAsGuest()["name"], "After");
}

}  // namespace
}  // namespace bd::server::test
