/*
 * Receives signed analytics forms, stores each as one event and answers with a JSON envelope.
 * Mount routes four POST paths to Accept, which parses the form, checks key, signature and time
 * stamp, and then does its database work in one executor job. The reply is stored with the event,
 * so a repeated form gets the first answer back. List reads the events newest first for loopback
 * callers when the configuration allows it. Failures are reported inside the envelope text, not
 * through the HTTP status.
 */
#include "analytics/AnalyticsService.h"

#include <cctype>

#include "analytics/AnalyticsSignature.h"
#include "db/DatabaseError.h"
#include "http/ApiCode.h"
#include "http/ApiError.h"
#include "http/ApiRouter.h"
#include "util/Crypto.h"
#include "util/ServerLog.h"
#include "util/TextCheck.h"

namespace bd::server {
namespace {

using Json = nlohmann::ordered_json;

// Decodes one name or value, turning '+' into a space and "%41" into 'A'. An escape that is cut
// short or not hex is refused rather than kept literally, so "%4" throws. The result may hold any
// byte, which is why ParseForm checks it afterwards.
std::string FormDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%') {
      if (i + 2 >= text.size() || TextCheck::HexDigit(text[i + 1]) < 0 || TextCheck::HexDigit(text[i + 2]) < 0) {
        throw ApiError(ApiCode::kBadBody, "bad escape in form");
      }
      out.push_back(static_cast<char>(TextCheck::HexDigit(text[i + 1]) * 16 + TextCheck::HexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool IsLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

}  // namespace

AnalyticsService::AnalyticsService(Database& db, DbExecutor& executor, const ServerConfig& config,
                                   std::function<int64_t()> clock)
    : db_(db), executor_(executor), config_(config), clock_(std::move(clock)) {}

// Splits at '&' before decoding, so an encoded "%26" stays inside its value. Empty pairs, as in
// "a=1&&b=2", are skipped, and a value may contain further '=' because the first one splits the
// pair. The map's name order is the order the signature is computed in.
std::map<std::string, std::string> AnalyticsService::ParseForm(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::string_view rest(body);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) throw ApiError(ApiCode::kBadBody, "form pair without '='");
    std::string name = FormDecode(pair.substr(0, eq));
    // The count is tested before the insert, so 32 fields pass and a 33rd is refused.
    if (!TextCheck::IsParamName(name) || fields.size() >= 32) throw ApiError(ApiCode::kBadParameter, "bad form field");
    std::string value = FormDecode(pair.substr(eq + 1));
    if (value.size() > 8192 || !TextCheck::IsValidUtf8(value)) throw ApiError(ApiCode::kBadParameter, "bad form value");
    // A repeated name is an error, because keeping either value would leave it unclear which one
    // was signed.
    if (!fields.emplace(std::move(name), std::move(value)).second) throw ApiError(ApiCode::kBadParameter, "field given twice");
  }
  return fields;
}

// Returns envelope text for every outcome instead of letting standard exceptions reach the HTTP
// handler. The clock is read once, so the window check, the stored time and the envelope all use
// the same second.
std::string AnalyticsService::Accept(const std::string& path, const std::string& body) {
  const int64_t now = clock_();
  try {
    const std::map<std::string, std::string> fields = ParseForm(body);
    // Treats a missing field and an empty one alike. The returned reference points into `fields`,
    // which outlives its uses here.
    auto get = [&](const char* name) -> const std::string& {
      auto it = fields.find(name);
      if (it == fields.end() || it->second.empty()) throw ApiError(ApiCode::kBadParameter, std::string("missing ") + name);
      return it->second;
    };
    const std::string& signature = get("signature");
    if (!Crypto::ConstantTimeEquals(get("app_key"), config_.analyticsAppKey)) {
      throw ApiError(ApiCode::kBadSignature, "unknown app key");
    }
    // Sign returns upper-case hex, so the given signature is raised to match. The raised form is
    // also what gets stored, so the same signature sent in lower case finds the same event.
    std::string given = signature;
    for (char& c : given) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!Crypto::ConstantTimeEquals(AnalyticsSignature::Sign(fields, config_.analyticsAppKey, config_.analyticsSecretKey),
                                    given)) {
      throw ApiError(ApiCode::kBadSignature, "bad signature");
    }
    get("bundle_id");
    get("nonce");
    const std::optional<int64_t> stamp = TextCheck::ParseInt(get("timestamp"));
    // With now = 1000 and a window of 300, stamps 700 to 1300 pass. The window is added to the
    // server's own time, so an extreme client value cannot overflow the sum.
    if (!stamp || *stamp < now - config_.timestampWindowSeconds || *stamp > now + config_.timestampWindowSeconds) {
      throw ApiError(ApiCode::kStaleTimestamp, "time stamp outside the accepted window");
    }

    Json stored = Json::object();
    for (const auto& [name, value] : fields) {
      // The signature has its own column, so it is left out of the stored fields.
      if (name != "signature") stored[name] = value;
    }
    // One request job: on a shared database a conflict with another instance is run again.
    return executor_.Run([&](DbExecutor::Tx& tx) -> std::string {
      Database& db = tx.Db();
      {
        // A form sent twice (same nonce, same signature) is one event.
        auto q = db.Prepare("SELECT reply FROM analytics_events WHERE signature = ?1");
        q->Bind(1, given);
        if (q->Step()) return q->Text(0);
      }
      int64_t id = 0;
      {
        auto q = db.Prepare(
            "INSERT INTO analytics_events(path, signature, fields, reply, received_at) VALUES(?1, ?2, ?3, '', ?4) "
            "RETURNING id");
        // The row goes in with an empty reply because the reply contains the id the database
        // assigns. The update below fills it in within the same job.
        q->Bind(1, path).Bind(2, given).Bind(3, stored.dump()).Bind(4, now);
        id = q->RunReturningId();
      }
      Json data;
      data["id"] = id;
      if (path == "api/init_conf") data["conf"] = config_.analyticsInitConf;
      const std::string reply = ApiRouter::EnvelopeText(ApiCode::kOk, "ok", &data, now);
      {
        auto q = db.Prepare("UPDATE analytics_events SET reply = ?2 WHERE id = ?1");
        q->Bind(1, id).Bind(2, reply).Run();
      }
      return reply;
    });
  } catch (const ApiError& e) {
    return ApiRouter::EnvelopeText(e.Code(), e.what(), nullptr, now);
  } catch (const DatabaseError& e) {
    ServerLog::Error(std::string("analytics storage failure: ") + e.what());
    return ApiRouter::EnvelopeText(ApiRouter::StorageFailureCode(e), ApiRouter::StorageFailureMessage(e), nullptr, now);
  } catch (const std::exception& e) {
    ServerLog::Error(std::string("analytics failure: ") + e.what());
    return ApiRouter::EnvelopeText(ApiCode::kInternalError, "internal error", nullptr, now);
  }
}

// Needs both the configuration switch and a loopback peer; either one missing gives the same "not
// available" answer.
std::string AnalyticsService::List(const httplib::Request& req) {
  const int64_t now = clock_();
  if (!config_.analyticsListEnabled || !IsLoopback(req.remote_addr)) {
    return ApiRouter::EnvelopeText(ApiCode::kNotAvailable, "event list is not available", nullptr, now);
  }
  int64_t limit = 100;
  if (req.has_param("limit")) {
    const auto parsed = TextCheck::ParseInt(req.get_param_value("limit"));
    // A limit outside 1 to 1000, or one that is not a number, falls back to 100 without an error,
    // so 5000 also lists 100.
    if (parsed && *parsed > 0 && *parsed <= 1000) limit = *parsed;
  }
  const std::string path = req.has_param("path") ? req.get_param_value("path") : std::string();
  Json list = Json::array();
  try {
    auto lock = db_.Lock();
    auto q = db_.Prepare(
        "SELECT id, path, fields, received_at FROM analytics_events WHERE (?1 = '' OR path = ?1) "
        "ORDER BY id DESC LIMIT ?2");
    q->Bind(1, path).Bind(2, limit);
    while (q->Step()) {
      Json e;
      e["id"] = q->Int(0);
      e["path"] = q->Text(1);
      // With exceptions switched off, unreadable stored text gives a discarded value instead of
      // ending the listing.
      e["fields"] = Json::parse(q->Text(2), nullptr, false);
      e["received_at"] = q->Int(3);
      list.push_back(std::move(e));
    }
  } catch (const DatabaseError& e) {
    return ApiRouter::EnvelopeText(ApiCode::kInternalError, "internal error", nullptr, now);
  }
  return ApiRouter::EnvelopeText(ApiCode::kOk, "ok", &list, now);
}

// `base` is joined without a separator, so it must end in '/'. The handlers keep `this`, so the
// service must outlive the server's use of them.
void AnalyticsService::Mount(httplib::Server& server, const std::string& base) {
  for (const char* name : {"api/init_conf", "api/login", "api/purchase_worth", "api/game_event"}) {
    // Copied into each handler; this name, without the base, is what the event row stores.
    const std::string path = name;
    server.Post(base + path, [this, path](const httplib::Request& req, httplib::Response& res) {
      res.set_content(Accept(path, req.body), "application/json");
    });
  }
  server.Get(base + "api/events", [this](const httplib::Request& req, httplib::Response& res) {
    res.set_content(List(req), "application/json");
  });
}

}  // namespace bd::server
