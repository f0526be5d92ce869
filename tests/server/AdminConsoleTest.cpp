// The operator console over HTTP: off without a password, log-in with a session cookie, the
// log-in limit, CSRF tokens on every form, payout decisions, escaping and the audit log.
#include <algorithm>
#include <regex>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "accounts/PasswordHasher.h"
#include "db/Database.h"
#include "http/HttpLib.h"
#include "util/Crypto.h"

namespace bd::server::test {
namespace {

// The console is configured with a hash of this value only; the plain text is what the tests type
// into the log-in form.
constexpr const char* kPassword = "op-secret-2026";

// A browser in miniature: keeps the cookies the console sets, sends them back.
struct Browser {
  explicit Browser(int port) : http("127.0.0.1", port) {}
  httplib::Result Get(const std::string& path) {
    auto r = http.Get(path, Headers());
    Keep(r);
    return r;
  }
  httplib::Result Post(const std::string& path, const httplib::Params& form) {
    auto r = http.Post(path, Headers(), form);
    Keep(r);
    return r;
  }
  // Joins the cookies into one header, so a=1 and b=2 become "a=1; b=2". With no cookies the
  // header is left out altogether, not sent empty.
  httplib::Headers Headers() const {
    std::string cookie;
    for (const auto& [k, v] : cookies) cookie += (cookie.empty() ? "" : "; ") + k + "=" + v;
    return cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie}};
  }
  void Keep(const httplib::Result& r) {
    // A request that got no reply has no headers to read, and the cookies stay as they were.
    if (!r) return;
    // The headers are a multimap, so several Set-Cookie entries lie next to each other; the loop
    // starts at the first and stops when the name changes.
    for (auto it = r->headers.find("Set-Cookie"); it != r->headers.end() && it->first == "Set-Cookie"; ++it) {
      lastSetCookie = it->second;
      // Cuts off the attributes: "bd_admin=abc; HttpOnly" is stored as bd_admin with the value
      // abc. The full text remains in lastSetCookie for tests that check the attributes.
      const std::string pair = it->second.substr(0, it->second.find(';'));
      const size_t eq = pair.find('=');
      cookies[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
  }
  // Returns the token of the first form on the page, or an empty string if there is none, in which
  // case the caller posts an empty token.
  static std::string Csrf(const std::string& html) {
    std::smatch m;
    return std::regex_search(html, m, std::regex("name=\"csrf\" value=\"([0-9a-f]+)\"")) ? m[1].str() : std::string();
  }
  // Loads the form first because the log-in post needs its token and the cookies set with it.
  // Returns the HTTP status: 303 for success, 401 for a wrong password, 429 when limited, and -1
  // if a request got no reply.
  int LogIn(const std::string& password) {
    auto page = Get("/admin/login");
    if (!page) return -1;
    auto r = Post("/admin/login", {{"csrf", Csrf(page->body)}, {"password", password}});
    return r ? r->status : -1;
  }
  httplib::Client http;
  std::map<std::string, std::string> cookies;
  std::string lastSetCookie;
};

class AdminConsoleTest : public ServerFixture {
 protected:
  nlohmann::json Overrides() const override {
    // Adds to the base overrides so that the settings of the shared fixture stay in force.
    nlohmann::json o = ServerFixture::Overrides();
    o["grants"] = {{"new_guest_money_cents", 1000}};
    // The hash is computed right here, ahead of the server that will read it, so the crypto layer
    // has to be initialised first.
    Crypto::Init();
    // Low hashing costs keep the many log-ins quick. The limit of 3 attempts is the number the
    // lock tests below count on.
    o["admin"] = {{"password_hash", PasswordHasher(1, 8192).Hash(kPassword)}, {"login_attempts", 3}};
    return o;
  }
  // A bound player with $10 and one pending $5 payout; returns the payout's id.
  int64_t PlayerWithPayout(const std::string& name) {
    // The device id comes from the name, but the e-mail is fixed. An address can be bound to one
    // account only, so a test can make just one such player per database.
    ApiTestClient c = Client("dev-" + name);
    c.LoginAsGuest();
    EXPECT_EQ(c.Call("POST", "user/name", {{"name", name}}).Code(), 0);
    EXPECT_EQ(c.Call("POST", "user/bind_email", {{"email", "p@example.com"}, {"password", Md5Hex("pw")}}).Code(), 0);
    EXPECT_EQ(c.Call("POST", "hyper/register", {{"email", "p@example.com"}}).Code(), 0);
    RawReply r = c.Call("POST", "cash/apply/commit",
                        {{"cash_id", "1"}, {"phone", ""}, {"code", ""}, {"address", ""}, {"amount_cents", "500"}});
    EXPECT_EQ(r.Code(), 0) << r.body;
    // Keeps a copy of the logged-in client, so a test can go on acting as this player after the
    // method returns.
    player = c;
    return r.Data()["cash"]["id"].get<int64_t>();
  }
  // Returns the first column of the first row as text, or an empty string when there is no row;
  // counts are therefore compared with strings such as "3". It reads through its own connection,
  // and so sees what the server has committed.
  std::string Query(const char* sql) {
    Database db;
    std::string error;
    EXPECT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    auto q = db.Prepare(sql);
    return q->Step() ? q->Text(0) : std::string();
  }
  // Not usable until PlayerWithPayout assigns a logged-in client to it.
  ApiTestClient player{0, "", nullptr};
};

TEST_F(AdminConsoleTest, OffWithoutAPassword) {
  // Drops the fixture's server and starts one on the same database with no admin settings at all.
  server_.reset();
  ServerOptions o;
  o.dbPath = DbPath();
  o.quiet = true;
  GameServer plain;
  ASSERT_TRUE(plain.Start(o)) << plain.LastError();
  httplib::Client http("127.0.0.1", plain.Port());
  // Even the log-in page answers 404, so a server without a password does not show that a console
  // exists.
  for (const char* path : {"/admin/", "/admin/login", "/admin/payouts"}) {
    auto r = http.Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << path;
  }
  auto r = http.Post("/admin/login", httplib::Params{{"password", ""}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
}

TEST_F(AdminConsoleTest, RefusesWithoutASessionAndWithAWrongToken) {
  ASSERT_TRUE(StartServer());
  const int64_t payout = PlayerWithPayout("Ann");
  Browser anon(Port());
  auto page = anon.Get("/admin/players");
  ASSERT_TRUE(page);
  // Without a session a page request is sent to the log-in form, while a post is refused outright
  // with 403.
  EXPECT_EQ(page->status, 303);
  EXPECT_EQ(page->get_header_value("Location"), "/admin/login");
  auto post = anon.Post("/admin/payouts/approve", {{"id", std::to_string(payout)}, {"csrf", "00"}});
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 403);
  // A made-up session cookie is no session either.
  anon.cookies["bd_admin"] = std::string(64, 'a');
  EXPECT_EQ(anon.Get("/admin/")->status, 303);

  Browser op(Port());
  ASSERT_EQ(op.LogIn(kPassword), 303);
  EXPECT_NE(op.lastSetCookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(op.lastSetCookie.find("SameSite=Strict"), std::string::npos);
  auto payouts = op.Get("/admin/payouts");
  ASSERT_TRUE(payouts);
  ASSERT_EQ(payouts->status, 200);
  const std::string csrf = Browser::Csrf(payouts->body);
  ASSERT_EQ(csrf.size(), 64u);
  // The three cases are a missing token, one of the right length with wrong digits, and the real
  // token short of its first character. Each must fail, so neither the length nor a partial match
  // is enough.
  for (const std::string& wrong : {std::string(), std::string(64, '0'), csrf.substr(1)}) {
    auto r = op.Post("/admin/payouts/approve", {{"id", std::to_string(payout)}, {"csrf", wrong}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403) << "token '" << wrong << "'";
  }
  // The status code alone would not prove that nothing happened, so the payout is read back from
  // the database.
  EXPECT_EQ(Query("SELECT state FROM payouts"), "pending");
  // Another session's token does not fit this session.
  Browser other(Port());
  ASSERT_EQ(other.LogIn(kPassword), 303);
  // The session is valid and so is the token, but the token was issued to op, not to other.
  EXPECT_EQ(other.Post("/admin/payouts/approve", {{"id", std::to_string(payout)}, {"csrf", csrf}})->status, 403);
  EXPECT_EQ(Query("SELECT state FROM payouts"), "pending");
  // The log-in form needs its own token too.
  Browser forged(Port());
  // This browser never loaded the form, so it has neither cookie nor token; the right password
  // does not make up for that.
  EXPECT_EQ(forged.Post("/admin/login", {{"password", kPassword}})->status, 403);

  // Logged out, the old cookie is worth nothing.
  const std::string session = op.cookies["bd_admin"];
  EXPECT_EQ(op.Get("/admin/")->status, 200);
  ASSERT_EQ(op.Post("/admin/logout", {{"csrf", csrf}})->status, 303);
  op.cookies["bd_admin"] = session;
  EXPECT_EQ(op.Get("/admin/")->status, 303);
  // The three wrong tokens and the one from another session. The anonymous post and the forged
  // log-in also got 403 but are not counted under this action.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_audit WHERE action = 'csrf_refused'"), "4");
}

TEST_F(AdminConsoleTest, TooManyWrongPasswordsLockTheLogIn) {
  ASSERT_TRUE(StartServer());
  Browser op(Port());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(op.LogIn("guess-" + std::to_string(i)), 401);
  // The limit holds even for the right password, from this peer, until the window passes.
  EXPECT_EQ(op.LogIn(kPassword), 429);
  // The refused log-in must not have handed out a session along with its 429.
  EXPECT_EQ(op.cookies.count("bd_admin"), 0u);
  Advance(901);
  EXPECT_EQ(op.LogIn(kPassword), 303);
  // The attempt turned away by the limit has its own action, so it does not raise the number of
  // failed passwords above 3.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_audit WHERE action = 'login_failed'"), "3");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_audit WHERE action = 'login_limited'"), "1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_audit WHERE action = 'login'"), "1");
  // Only a digest of the session cookie is stored.
  EXPECT_EQ(Query("SELECT token_hash FROM operator_sessions"), Crypto::Sha256Hex(op.cookies["bd_admin"]));
}

// Failures that left the window are deleted, not only skipped; a right password clears the rest.
TEST_F(AdminConsoleTest, OldFailuresArePrunedAndARightPasswordForgetsThePeers) {
  ASSERT_TRUE(StartServer());
  Browser op(Port());
  // Two failures stay below the limit of 3, so the log-ins that follow are still checked.
  EXPECT_EQ(op.LogIn("guess-0"), 401);
  EXPECT_EQ(op.LogIn("guess-1"), 401);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_login_failures"), "2");
  Advance(901);
  EXPECT_EQ(op.LogIn("guess-2"), 401);
  // The count would be 3 if the two old rows had only been ignored; 1 shows that they were deleted
  // when the new failure was recorded.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_login_failures"), "1");
  EXPECT_EQ(op.LogIn(kPassword), 303);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_login_failures"), "0");
}

// Wrong passwords sent at once, to every instance of the database (two when it is shared):
// no more of them are checked than the limit, however they are spread.
TEST_F(AdminConsoleTest, WrongPasswordsAtOnceOverInstancesGetNoMoreThanTheLimit) {
  ASSERT_TRUE(StartServer());
  std::unique_ptr<GameServer> other;
  // A second instance is started only when the database can be shared; otherwise all ten guesses
  // go to the one server.
  if (OnServerDatabase()) {
    other = std::make_unique<GameServer>();
    ASSERT_TRUE(other->Start(Options())) << other->LastError();
  }
  // Sized before the threads start, so each thread writes to its own element and the vector never
  // reallocates under them.
  std::vector<int> statuses(10, 0);
  std::vector<std::thread> guessers;
  for (size_t i = 0; i < statuses.size(); ++i) {
    guessers.emplace_back([&, i] {
      // Odd guesses go to the second instance if there is one. Each thread has its own browser,
      // because shared cookies would be a data race and would mix up the form tokens.
      Browser b(other && i % 2 == 1 ? other->Port() : Port());
      statuses[i] = b.LogIn("guess-" + std::to_string(i));
    });
  }
  // All threads must have finished before the statuses are read.
  for (auto& t : guessers) t.join();
  // A guess whose conflicts outlast the retries is answered busy (not checked) on a shared database.
  const auto checked = std::count(statuses.begin(), statuses.end(), 401);
  for (int status : statuses) EXPECT_TRUE(status == 401 || status == 429 || status == 503) << status;
  // Every guess not answered busy took a slot or was limited, and only a full limit limits.
  const long busy = static_cast<long>(std::count(statuses.begin(), statuses.end(), 503));
  // Works for any number of busy answers: with none, min(3, 10) means exactly 3 were checked; with
  // 8 busy, only 2 guesses remained and both must have been checked.
  EXPECT_EQ(checked, std::min(3L, static_cast<long>(statuses.size()) - busy));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_audit WHERE action = 'login_failed'"), std::to_string(checked));
}

// Two instances on one database: wrong passwords spread over both count as if sent to one, and
// the lock holds on both.
TEST_F(AdminConsoleTest, WrongPasswordsSpreadOverTwoInstancesAreLimitedTogether) {
  if (!OnServerDatabase()) GTEST_SKIP() << "instances share a database server only";
  ASSERT_TRUE(StartServer());
  GameServer other;
  // Started with the fixture's own options, so both servers work on the same database and the same
  // limit.
  ASSERT_TRUE(other.Start(Options())) << other.LastError();
  Browser here(Port());
  Browser there(other.Port());
  EXPECT_EQ(here.LogIn("guess-0"), 401);
  EXPECT_EQ(there.LogIn("guess-1"), 401);
  EXPECT_EQ(here.LogIn("guess-2"), 401);
  // This instance saw only one wrong password itself. The refusal shows that the two failures on
  // the other one count here as well.
  EXPECT_EQ(there.LogIn(kPassword), 429);
  EXPECT_EQ(here.LogIn(kPassword), 429);
  Advance(901);
  EXPECT_EQ(there.LogIn(kPassword), 303);
  // One refusal on each instance, both recorded in the shared audit table.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_audit WHERE action = 'login_limited'"), "2");
}

TEST_F(AdminConsoleTest, ApprovePaysOnceRefuseRefundsOnceAndPagesEscape) {
  ASSERT_TRUE(StartServer());
  // The name is markup on purpose: it is shown on the console pages, where it must come out as
  // text.
  const int64_t first = PlayerWithPayout("<img src=x>");
  RawReply second = player.Call("POST", "cash/apply/commit",
                                {{"cash_id", "2"}, {"phone", ""}, {"code", ""}, {"address", ""}, {"amount_cents", "300"}});
  ASSERT_EQ(second.Code(), 0) << second.body;
  const int64_t other = second.Data()["cash"]["id"].get<int64_t>();

  Browser op(Port());
  ASSERT_EQ(op.LogIn(kPassword), 303);
  // The token belongs to the session, not to a single form, so one read from the payouts page
  // serves all the posts below.
  const std::string csrf = Browser::Csrf(op.Get("/admin/payouts")->body);
  auto approve = [&](int64_t id) {
    auto r = op.Post("/admin/payouts/approve", {{"id", std::to_string(id)}, {"csrf", csrf}});
    // The outcome is told by the notice in the redirect address; an empty string means that no
    // reply came.
    return r ? r->get_header_value("Location") : std::string();
  };
  auto refuse = [&](int64_t id, const std::string& reason) {
    auto r = op.Post("/admin/payouts/refuse", {{"id", std::to_string(id)}, {"csrf", csrf}, {"reason", reason}});
    return r ? r->get_header_value("Location") : std::string();
  };
  EXPECT_EQ(approve(first), "/admin/payouts?notice=paid");
  // Repeating a decision, or trying the opposite one, reports "already" and moves no money, as the
  // balance check below confirms.
  EXPECT_EQ(approve(first), "/admin/payouts?notice=already");
  EXPECT_EQ(refuse(first, "late"), "/admin/payouts?notice=already");
  // A refusal needs a reason. This attempt leaves the payout undecided, which is why the next one
  // can still succeed.
  EXPECT_EQ(refuse(other, ""), "/admin/payouts?notice=reason");
  EXPECT_EQ(refuse(other, "<b>wallet unknown</b>"), "/admin/payouts?notice=refused");
  EXPECT_EQ(refuse(other, "again"), "/admin/payouts?notice=already");
  EXPECT_EQ(approve(424242), "/admin/payouts?notice=unknown");
  // The two requests took the balance from $10 to $2, and the refusal added $3 back. A second
  // refund would show $8.
  EXPECT_DOUBLE_EQ(player.Balance()["money"].get<double>(), 5.0) << "$10 - $5 paid; the refused $3 came back once";

  // %3Cimg is the encoded form of <img. Searching for markup also covers a page that repeats the
  // search term: no raw <img may appear anywhere in it.
  const std::string players = op.Get("/admin/players?q=%3Cimg")->body;
  EXPECT_NE(players.find("&lt;img src=x&gt;"), std::string::npos);
  EXPECT_EQ(players.find("<img"), std::string::npos);
  // Both payouts belong to the same player, so it does not matter which row comes first.
  const std::string id = Query("SELECT user_id FROM payouts LIMIT 1");
  auto page = op.Get("/admin/player?id=" + id);
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("payout_paid"), std::string::npos);
  EXPECT_NE(page->body.find("&lt;b&gt;wallet unknown&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(page->body.find("<b>wallet"), std::string::npos);
  EXPECT_NE(page->body.find("class=\"badge ok\""), std::string::npos) << "the ledger sums to the balance";
  const std::string overview = op.Get("/admin/")->body;
  EXPECT_NE(overview.find("<svg"), std::string::npos);
  EXPECT_NE(overview.find("$4.00"), std::string::npos) << "money out: the $5 payout less the $1 fee";
  for (const char* path : {"/admin/matches", "/admin/deposits", "/admin/health", "/admin/audit", "/admin/style.css"})
    EXPECT_EQ(op.Get(path)->status, 200) << path;
  // The wallet is fixed for the player; the operator can clear it once nothing is pending.
  auto clear = [&] {
    auto r = op.Post("/admin/players/clear-wallet", {{"id", id}, {"csrf", csrf}});
    return r ? r->get_header_value("Location") : std::string();
  };
  // Works here because both payouts have been decided.
  EXPECT_EQ(clear(), "/admin/player?id=" + id + "&notice=wallet-cleared");
  EXPECT_EQ(player.Call("POST", "hyper/register", {{"email", "new@example.com"}}).Code(), 0);
  // Leaves a new payout pending, paid for from the $5 that remain, so that the next clearing has
  // something to block it.
  ASSERT_EQ(player.Call("POST", "cash/apply/commit",
                        {{"cash_id", "3"}, {"phone", ""}, {"code", ""}, {"address", ""}, {"amount_cents", "200"}})
                .Code(),
            0);
  EXPECT_EQ(clear(), "/admin/player?id=" + id + "&notice=wallet-pending");
  // The refused clearing must have left the newly registered wallet in place.
  EXPECT_EQ(Query("SELECT email FROM payout_wallets"), "new@example.com");
  // Each approval call is recorded, including the repeated one and the one for an unknown id.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_audit WHERE action = 'payout_approve'"), "3");
  // There were four refusal calls; the one without a reason is not recorded.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM operator_audit WHERE action = 'payout_refuse'"), "3");
}

TEST_F(AdminConsoleTest, MatchesShowReportedAndReplayedScoresWithFlaggedGamesFirst) {
  ASSERT_TRUE(StartServer());
  {
    // The inner block closes this connection before the console is asked for its pages.
    Database db;
    // Game 2 reported 90 but its replay gave 40; game 4 still waits for its replay.
    OpenScratchDatabase(db,
        "INSERT INTO users(id, created_at, name) VALUES(1, 0, 'Ann'), (2, 0, 'Bob');"
        "INSERT INTO matches(id, room_id, seed, created_at, open) VALUES(1, 2, 7, 0, 0), (2, 2, 8, 0, 0);"
        "INSERT INTO games(id, match_id, user_id, game_no, room_id, status, score, reported_score, verified, "
        "score_mismatch, fee_units, created_at) VALUES"
        "(1, 1, 1, 2, 2, 5, 120, 120, 1, 0, 100, 0), (2, 1, 2, 2, 2, 5, 40, 90, 1, 1, 100, 0),"
        "(3, 2, 1, 3, 2, 5, 300, 300, 1, 0, 100, 0), (4, 2, 2, 3, 2, 4, NULL, 250, 0, 0, 100, 0);");
  }
  Browser op(Port());
  ASSERT_EQ(op.LogIn(kPassword), 303);
  const std::string page = op.Get("/admin/matches")->body;
  EXPECT_NE(page.find("<th>Reported score</th>"), std::string::npos);
  EXPECT_NE(page.find("<th>Replayed score</th>"), std::string::npos);
  // For game 2 the replayed 40 is shown as the score with the badge beside it, not the 90 that was
  // reported.
  const size_t flagged = page.find("<td>40 <span class=\"badge flagged\"");
  ASSERT_NE(flagged, std::string::npos) << "the replayed score stands, marked";
  // Game 3 has a higher id and a higher score than game 2, so a listing sorted by either, largest
  // first, would put it on top.
  EXPECT_LT(flagged, page.find("<td>300</td>")) << "flagged games come first";
  // Game 4 has no score yet, and the page must say so instead of showing an empty cell or a zero.
  EXPECT_NE(page.find("<td>pending</td>"), std::string::npos) << "a game whose replay has not run";
  // Game 4 is the only row with verified at 0, so the queue length is 1.
  EXPECT_NE(op.Get("/admin/health")->body.find("Replay queue</div><div class=\"value \">1</div>"), std::string::npos)
      << "one game waits for its replay";
}

}  // namespace
}  // namespace bd::server::test
