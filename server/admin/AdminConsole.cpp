/*
 * Serves the operator console under /admin/: pages to read, and forms that decide payouts, clear
 * wallets and log in or out. Mount sends both methods through one wrapper, which sets the security
 * headers and turns exceptions into error pages, then passes the rest of the path to Get or Post.
 * Both look the session up by its cookie, and Post also demands the session's form token before it
 * acts. Changes run in executor transactions together with their audit row, so neither is kept
 * without the other. After an action the browser is redirected with a short notice key, which the
 * next page turns into text.
 */
#include "admin/AdminConsole.h"

#include <chrono>

#include "accounts/PasswordHasher.h"
#include "admin/Html.h"
#include "db/DatabaseError.h"
#include "payouts/PayoutStore.h"
#include "util/Crypto.h"
#include "util/ServerLog.h"
#include "util/TextCheck.h"

namespace bd::server {
namespace {

// A clock that wall-clock changes do not move. Its zero point is arbitrary, so only differences
// between two readings mean anything.
int64_t SteadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A missing parameter and an empty one look the same to callers, which treat both as not given.
std::string Param(const httplib::Request& req, const char* name) {
  return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// Fixed texts for the outcome shown after a decision, so nothing from the address is echoed.
const char* Notice(const std::string& key) {
  if (key == "paid") return "The payout is marked paid.";
  if (key == "refused") return "The payout is refused and the amount is back in the player's balance.";
  if (key == "already") return "That payout had been decided already; nothing changed.";
  if (key == "unknown") return "There is no such payout.";
  if (key == "reason") return "A refusal needs a reason (up to 200 characters).";
  if (key == "reference") return "Approving needs the payment's reference.";
  if (key == "wallet-cleared") return "The payout wallet is cleared; the player can register a new one.";
  if (key == "wallet-pending") return "The payout wallet stays while a payout to it is pending.";
  // An unknown key shows no notice at all.
  return nullptr;
}

}  // namespace

AdminConsole::AdminConsole(Database& db, DbExecutor& executor, const ServerConfig& config,
                           std::function<int64_t()> clock, const RequestMeter& meter, std::string dbPath)
    : db_(db),
      executor_(executor),
      config_(config),
      clock_(clock),
      limiter_(config.adminLoginAttempts, config.adminLoginWindowSeconds),
      pages_(config, meter, std::move(dbPath), clock, SteadySeconds) {}

void AdminConsole::Mount(httplib::Server& server) {
  // Builds the handler for one method. The handlers keep the this pointer, so the console must
  // outlive the server they are mounted on.
  auto wrap = [this](bool post) {
    return [this, post](const httplib::Request& req, httplib::Response& res) {
      // Pages with operator data are never cached, framed or given scripts.
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("X-Frame-Options", "DENY");
      res.set_header("Referrer-Policy", "no-referrer");
      // This policy blocks inline styles as well as scripts, so new page styling has to go into
      // the served style sheet.
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                     "frame-ancestors 'none'; base-uri 'none'");
      if (!Enabled()) {
        Send(res, 404, Html::Bare("Not found", "<main><h1>Not found</h1><p>The operator console is off.</p></main>"));
        return;
      }
      // What follows /admin/ in the address: "/admin/payouts/approve" gives "payouts/approve", and
      // "/admin/" gives an empty path, the overview page.
      const std::string path = req.matches.size() > 1 ? req.matches[1].str() : std::string();
      try {
        if (post) Post(req, res, path); else Get(req, res, path);
      } catch (const DatabaseError& e) {
        ServerLog::Error(std::string("console storage failure on /admin/") + path + ": " + e.what());
        // These two kinds can pass by themselves, so the reply is 503 with a hint to retry after a
        // second; other storage errors give 500.
        if (e.GetKind() == DatabaseError::Kind::kBusy || e.GetKind() == DatabaseError::Kind::kConflict) {
          res.set_header("Retry-After", "1");
          Send(res, 503, Html::Bare("Busy", "<main class=\"error\">The server is busy; nothing was done. Try again.</main>"));
        } else {
          Send(res, 500, Html::Bare("Error", "<main class=\"error\">The console could not do that; see the server log.</main>"));
        }
      } catch (const std::exception& e) {
        ServerLog::Error(std::string("console failure on /admin/") + path + ": " + e.what());
        Send(res, 500, Html::Bare("Error", "<main class=\"error\">The console could not do that; see the server log.</main>"));
      }
    };
  };
  // The pattern below needs the trailing slash, and so does the cookies' path, so the bare address
  // is sent there.
  server.Get("/admin", [](const httplib::Request&, httplib::Response& res) { Redirect(res, "/admin/"); });
  server.Get(R"(/admin/(.*))", wrap(false));
  server.Post(R"(/admin/(.*))", wrap(true));
}

void AdminConsole::Send(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_content(html, "text/html; charset=utf-8");
}

void AdminConsole::Redirect(httplib::Response& res, const std::string& to) {
  // 303 makes the browser follow with a GET even after a POST, so reloading the resulting page
  // does not send the form again.
  res.status = 303;
  res.set_header("Location", to);
}

// Walks the header pair by pair. In "a=1; b=2" the second pair starts with a space, which is
// dropped before comparing. The first pair with the name wins, and a missing cookie gives an empty
// string.
std::string AdminConsole::Cookie(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string pair = header.substr(at, end - at);
    const size_t start = pair.find_first_not_of(' ');
    pair = start == std::string::npos ? std::string() : pair.substr(start);
    // The "=" is part of the comparison, so looking for "ab" does not match a cookie named "abc".
    if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

// Gives the session's token hash and form token while it is live. The expiry is set at log-in and
// not moved by use, so a session ends adminSessionSeconds after it began, however busy it is.
std::optional<AdminConsole::Session> AdminConsole::FindSession(const httplib::Request& req) {
  const std::string token = Cookie(req, kCookie);
  // LogIn issues 32 random bytes as 64 hex digits; anything of another shape is turned away before
  // hashing or touching the database.
  if (!TextCheck::IsLowerHex(token, 64)) return std::nullopt;
  const std::string hash = Crypto::Sha256Hex(token);
  Database::Reader reader = db_.Read();
  auto q = reader->Prepare("SELECT csrf FROM operator_sessions WHERE token_hash = ?1 AND expires_at > ?2");
  q->Bind(1, hash).Bind(2, clock_());
  if (!q->Step()) return std::nullopt;
  return Session{hash, q->Text(0)};
}

// Writes through the database handle it is given, so inside a transaction the row is committed or
// rolled back with the action it describes.
void AdminConsole::Audit(Database& db, const httplib::Request& req, const std::string& action, const std::string& target,
                         const std::string& detail) {
  auto q = db.Prepare("INSERT INTO operator_audit(at, peer, action, target, detail) VALUES(?1, ?2, ?3, ?4, ?5)");
  q->Bind(1, clock_()).Bind(2, req.remote_addr).Bind(3, action).Bind(4, target).Bind(5, detail).Run();
}

// For events with no change of their own to join, such as a refused log-in or a page view: the
// audit row gets its own transaction.
void AdminConsole::AuditAlone(const httplib::Request& req, const std::string& action, const std::string& target,
                              const std::string& detail) {
  executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
    Audit(tx.Db(), req, action, target, detail);
    return {};
  });
}

// Each display replaces the cookie with a new token, so a log-in form still open in another tab no
// longer matches and is answered with a fresh one.
void AdminConsole::LoginPage(httplib::Response& res, const std::string& error, int status) {
  // The log-in form's own CSRF token: a cookie and a field that must match (no session yet).
  const std::string token = Crypto::RandomHex(16);
  res.set_header("Set-Cookie", std::string(kLoginCookie) + "=" + token + "; Path=/admin/; HttpOnly; SameSite=Strict");
  std::string body = "<main class=\"login\"><h1>Operator log-in</h1>";
  if (!error.empty()) body += "<p class=\"error\">" + Html::Escape(error) + "</p>";
  body += "<form method=\"post\" action=\"/admin/login\">" + Html::CsrfField(token) +
          "<label for=\"password\">Password</label><input type=\"password\" id=\"password\" name=\"password\" "
          "autocomplete=\"current-password\" required autofocus><button type=\"submit\" id=\"login\">Log in</button>"
          "</form></main>";
  Send(res, status, Html::Bare("Log in", body));
}

// The order matters: form token, then attempt limit, then password, then session. Each failure is
// audited and shows the form again with its own status: 403, 429 or 401.
void AdminConsole::LogIn(const httplib::Request& req, httplib::Response& res) {
  const int64_t now = clock_();
  const std::string peer = req.remote_addr;
  const std::string formToken = Param(req, "csrf");
  const std::string cookieToken = Cookie(req, kLoginCookie);
  // The empty check is needed because a request with neither field nor cookie would compare two
  // empty strings, which are equal.
  if (formToken.empty() || !Crypto::ConstantTimeEquals(formToken, cookieToken)) {
    AuditAlone(req, "login_refused", "", "log-in form without its token");
    LoginPage(res, "The log-in form had expired. Try again.", 403);
    return;
  }
  // The attempt is counted before the password is checked, so parallel guesses cannot all start
  // under the limit. Run hands back the lambda's string, and "take" carries the answer out of the
  // transaction. Verification stays outside it because it is slow.
  const bool allowed = executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
                         if (limiter_.Take(tx.Db(), peer, now)) return "take";
                         Audit(tx.Db(), req, "login_limited", "", "too many wrong passwords");
                         return {};
                       }) == "take";
  if (!allowed) {
    LoginPage(res, "Too many wrong passwords. Wait a while before you try again.", 429);
    return;
  }
  const std::string password = Param(req, "password");
  bool right = false;
  // A longer password is not hashed at all; it counts as wrong and follows the same path.
  if (password.size() <= 1024) {
    // One verification at a time: each fills the memory set by the hash's limit, so parallel
    // log-ins would multiply that.
    std::lock_guard<std::mutex> lock(verifyMutex_);
    right = PasswordHasher::Verify(config_.adminPasswordHash, password);
  }
  if (!right) {
    // The attempt Take counted stays as this failure.
    AuditAlone(req, "login_failed", "", "wrong password");
    LoginPage(res, "Wrong password.", 401);
    return;
  }
  // Two separate secrets: the token goes to the browser as a cookie and is stored only as a hash,
  // while csrf is stored as it is because the pages must write it into their forms.
  const std::string token = Crypto::RandomHex(32);
  const std::string csrf = Crypto::RandomHex(32);
  executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
    Database& db = tx.Db();
    // Clears the peer's count, including the attempt taken above, so earlier typing errors do not
    // add up after a successful log-in.
    limiter_.Succeeded(db, peer);
    // Log-in is where expired sessions are removed; FindSession only ignores them.
    auto prune = db.Prepare("DELETE FROM operator_sessions WHERE expires_at <= ?1");
    prune->Bind(1, now).Run();
    auto q = db.Prepare("INSERT INTO operator_sessions(token_hash, csrf, created_at, expires_at) VALUES(?1, ?2, ?3, ?4)");
    q->Bind(1, Crypto::Sha256Hex(token)).Bind(2, csrf).Bind(3, now).Bind(4, now + config_.adminSessionSeconds).Run();
    Audit(db, req, "login", "", "");
    return {};
  });
  // Set after the transaction has returned, so a failed insert leaves the browser without a cookie
  // for a session that does not exist. Max-Age matches the expiry stored in the row.
  res.set_header("Set-Cookie", std::string(kCookie) + "=" + token + "; Path=/admin/; Max-Age=" +
                                   std::to_string(config_.adminSessionSeconds) + "; HttpOnly; SameSite=Strict");
  Redirect(res, "/admin/");
}

void AdminConsole::Get(const httplib::Request& req, httplib::Response& res, const std::string& path) {
  // Comes before the session check because the log-in page needs its styling too.
  if (path == "style.css") {
    res.set_content(Html::StyleSheet(), "text/css; charset=utf-8");
    return;
  }
  if (path == "login") {
    if (FindSession(req)) Redirect(res, "/admin/"); else LoginPage(res, "");
    return;
  }
  std::optional<Session> session = FindSession(req);
  if (!session) {
    Redirect(res, "/admin/login");
    return;
  }
  Database::Reader reader = db_.Read();
  Database& db = *reader;
  std::string title, active, body;
  if (path.empty()) {
    title = "Overview", active = "overview", body = pages_.Overview(db);
  } else if (path == "players") {
    const std::string query = Param(req, "q");
    if (query.size() > 200) {
      Send(res, 400, Html::Bare("Bad search", "<main class=\"error\">The search text is too long.</main>"));
      return;
    }
    // Searches are logged with their text before the result is shown; the plain list without a
    // search is not logged.
    if (!query.empty()) AuditAlone(req, "search_players", "", query);
    title = "Players", active = "players", body = pages_.Players(db, query);
  } else if (path == "player") {
    const std::optional<int64_t> id = TextCheck::ParseInt(Param(req, "id"));
    // A missing or malformed id and an unknown player both leave the body empty, which leads to
    // the one 404 below.
    body = id ? pages_.Player(db, *id, session->csrf) : std::string();
    // The notice is added only to a page that exists. Added to an empty body, it would make it
    // non-empty and hide the missing player from the next check.
    if (const char* notice = Notice(Param(req, "notice")); notice && !body.empty()) {
      body = "<p class=\"notice\">" + Html::Escape(notice) + "</p>" + body;
    }
    if (body.empty()) {
      Send(res, 404, Html::Page("No such player", "players", "<p>There is no such player.</p>", session->csrf));
      return;
    }
    // Reached only with a player found, so id holds a value and the audit row names a real one.
    AuditAlone(req, "view_player", std::to_string(*id), "");
    title = "Player #" + std::to_string(*id), active = "players";
  } else if (path == "matches") {
    title = "Matches", active = "matches", body = pages_.Matches(db);
  } else if (path == "deposits") {
    title = "Deposits", active = "deposits", body = pages_.Deposits(db);
  } else if (path == "payouts") {
    title = "Payouts", active = "payouts";
    if (const char* notice = Notice(Param(req, "notice"))) body = "<p class=\"notice\">" + Html::Escape(notice) + "</p>";
    body += pages_.Payouts(db, session->csrf);
  } else if (path == "health") {
    title = "Health", active = "health", body = pages_.Health(db);
  } else if (path == "audit") {
    title = "Audit log", active = "audit", body = pages_.Audit(db);
  } else {
    Send(res, 404, Html::Page("Not found", "", "<p>There is no such page.</p>", session->csrf));
    return;
  }
  Send(res, 200, Html::Page(title, active, body, session->csrf));
}

void AdminConsole::Post(const httplib::Request& req, httplib::Response& res, const std::string& path) {
  if (path == "login") {
    LogIn(req, res);
    return;
  }
  std::optional<Session> session = FindSession(req);
  // A form sent without a session gets an error page and not a redirect, since its fields would be
  // lost on the way to the log-in.
  if (!session) {
    Send(res, 403, Html::Bare("Log in first", "<main class=\"error\">Log in first: <a href=\"/admin/login\">log in</a>.</main>"));
    return;
  }
  const std::string csrf = Param(req, "csrf");
  // Compared with the token kept in the session row, so a form from an earlier session fails.
  // Everything below has passed this check.
  if (csrf.empty() || !Crypto::ConstantTimeEquals(csrf, session->csrf)) {
    AuditAlone(req, "csrf_refused", path, "form token did not match the session");
    Send(res, 403, Html::Bare("Form expired", "<main class=\"error\">This form has expired. Reload the page and try "
                                              "again.</main>"));
    return;
  }
  if (path == "logout") {
    executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
      // Deleting the row is what ends the session; the cookie with Max-Age=0 only makes the
      // browser forget it.
      auto q = tx.Db().Prepare("DELETE FROM operator_sessions WHERE token_hash = ?1");
      q->Bind(1, session->tokenHash).Run();
      Audit(tx.Db(), req, "logout", "", "");
      return {};
    });
    res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/admin/; Max-Age=0; HttpOnly; SameSite=Strict");
    Redirect(res, "/admin/login");
  } else if (path == "players/clear-wallet") {
    ClearWallet(req, res);
  } else if (path == "payouts/approve") {
    Decide(req, res, *session, true);
  } else if (path == "payouts/refuse") {
    Decide(req, res, *session, false);
  } else {
    Send(res, 404, Html::Bare("Not found", "<main class=\"error\">There is no such action.</main>"));
  }
}

void AdminConsole::ClearWallet(const httplib::Request& req, httplib::Response& res) {
  const std::optional<int64_t> id = TextCheck::ParseInt(Param(req, "id"));
  if (!id) {
    Redirect(res, "/admin/players");
    return;
  }
  const std::string outcome = executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
    Database& db = tx.Db();
    // Counted in the same transaction as the delete, so the answer and the act on it belong
    // together. A pending payout keeps the wallet.
    auto pending = db.Prepare("SELECT COUNT(*) FROM payouts WHERE user_id = ?1 AND state = 'pending'");
    pending->Bind(1, *id);
    const bool busy = pending->Step() && pending->Int(0) > 0;
    // Read before the delete, so the audit row can still name the wallet that was removed. Without
    // one the text is empty and the outcome is still "cleared".
    const std::string wallet = PayoutStore::WalletOf(db, *id).value_or("");
    if (!busy) {
      auto q = db.Prepare("DELETE FROM payout_wallets WHERE user_id = ?1");
      q->Bind(1, *id).Run();
    }
    Audit(db, req, "clear_wallet", std::to_string(*id), (busy ? "kept, payout pending: " : "cleared: ") + wallet);
    return busy ? "wallet-pending" : "wallet-cleared";
  });
  Redirect(res, "/admin/player?id=" + std::to_string(*id) + "&notice=" + outcome);
}

// Serves both buttons. The text is the payment's reference when approving and the reason when
// refusing. The session parameter has no name because Post has already checked it.
void AdminConsole::Decide(const httplib::Request& req, httplib::Response& res, const Session&, bool approve) {
  const std::optional<int64_t> id = TextCheck::ParseInt(Param(req, "id"));
  if (!id) {
    Redirect(res, "/admin/payouts?notice=unknown");
    return;
  }
  std::string text = approve ? Param(req, "reference") : Param(req, "reason");
  // The limit counts code points, not bytes, so 200 accented letters fit. Control characters are
  // refused, which keeps the text on one line in the audit log.
  const bool textOk = !text.empty() && TextCheck::CodePoints(text) <= 200 && TextCheck::IsValidUtf8(text) &&
                      !TextCheck::HasControlCharacters(text);
  if (!approve && !textOk) {
    Redirect(res, "/admin/payouts?notice=reason");
    return;
  }
  if (approve) {
    if (config_.sandboxPayouts) {
      // In sandbox mode a made-up reference replaces whatever was typed, so approval needs none; 8
      // random bytes give 16 hex digits after the prefix.
      text = "sandbox-" + Crypto::RandomHex(8);
    } else if (!textOk) {
      Redirect(res, "/admin/payouts?notice=reference");
      return;
    }
  }
  const std::string outcome = executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
    Database& db = tx.Db();
    const int64_t now = clock_();
    // The decision is taken inside the transaction, and its result, not the page the operator saw,
    // chooses the outcome.
    const PayoutStore::Decision d =
        approve ? PayoutStore::Approve(db, *id, text, now) : PayoutStore::Refuse(db, *id, text, now);
    // Any decision other than done or unknown counts as "already", so pressing the button twice
    // gives "paid" and then "already".
    const char* result = d == PayoutStore::Decision::kDone      ? (approve ? "paid" : "refused")
                         : d == PayoutStore::Decision::kUnknown ? "unknown"
                                                                : "already";
    // Attempts that changed nothing are audited too. An approval with the reference "A17" is
    // logged as "paid: A17".
    Audit(db, req, approve ? "payout_approve" : "payout_refuse", std::to_string(*id),
          std::string(result) + (text.empty() ? "" : ": " + text));
    return result;
  });
  // The outcome is one of the fixed keys that Notice knows, so it needs no encoding in the
  // address.
  Redirect(res, "/admin/payouts?notice=" + outcome);
}

}  // namespace bd::server
