/*
 * Runs the analytics client against a loopback HTTP server and checks the form posts it sends,
 * their signatures, and what is logged or reported when a reply is bad. Starting the client
 * triggers a configuration fetch, so a test's own posts are counted from the second one on. The
 * server thread records requests under a mutex while the test thread steps frames until a post,
 * log line or report turns up. Settings must be applied before the environment and the client are
 * created, which is why two tests tear the fixture down and build it again with another address.
 */
#include <gtest/gtest.h>
#include "http/HttpLib.h"  // the one include of cpp-httplib, with the switches its library was built with

#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

#include "net/NetworkManager.h"
#include "sdk/SdkTestSupport.h"
#include "util/GameTool.h"

namespace bd {
namespace {

using Json = nlohmann::ordered_json;
using Fields = std::vector<std::pair<std::string, std::string>>;
using test::LogCapture;
using test::SdkEnvironment;

// The key travels in the form, while the secret only enters the signature. Both mix upper and
// lower case, so a signature made without the lower-casing step would not match.
constexpr const char* kAppKey = "Ab28Hc60Qx94Kx45";
constexpr const char* kSecret = "Zq9Xw8Ev7Rt6Yu5Io4Pa3Sd2Fg1Hj0Kl";

// Undoes form encoding: a plus becomes a space and "%2F" becomes "/". A percent sign with fewer
// than two characters after it is copied as it stands, while one followed by a non-hex character
// makes stoi throw.
std::string Decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits before decoding, so an encoded "&" or "=" inside a value cannot break a field apart.
// Order and duplicates are kept, which the key order checks rely on. "a=1&b" gives (a, 1) and (b,
// empty), and an empty body gives one pair of empty strings.
Fields ParseForm(const std::string& body) {
  Fields f;
  size_t start = 0;
  while (start <= body.size()) {
    size_t amp = body.find('&', start);
    std::string pair = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    size_t eq = pair.find('=');
    f.emplace_back(Decode(pair.substr(0, eq)), eq == std::string::npos ? "" : Decode(pair.substr(eq + 1)));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return f;
}

// Returns the first match. The marker for a missing key differs from an empty string, so a field
// left out can be told from one sent empty.
std::string Get(const Fields& f, const std::string& key) {
  for (auto& [k, v] : f)
    if (k == key) return v;
  return "<absent>";
}

std::vector<std::string> Keys(const Fields& f) {
  std::vector<std::string> k;
  for (auto& p : f) k.push_back(p.first);
  return k;
}

// The signature as the back end checks it, written out independently of the client.
std::string ExpectedSignature(const Fields& f) {
  Fields signedFields;
  for (auto& p : f)
    if (p.first != "app_key" && p.first != "signature") signedFields.push_back(p);
  // Pairs sort by key first, so the order in which the fields arrived does not affect the result.
  std::sort(signedFields.begin(), signedFields.end());
  std::string text;
  for (auto& [k, v] : signedFields) {
    std::string enc;
    for (unsigned char c : v) {
      // These characters stay as they are, a space becomes a plus and other bytes become percent
      // codes. The signature depends on this exact set: "a b/c" must give "a+b%2Fc".
      if (std::isalnum(c) || std::strchr("-_.!*()", c)) enc += static_cast<char>(c);
      else if (c == ' ') enc += '+';
      else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        enc += buf;
      }
    }
    text += k + "=" + enc + "&";
  }
  // The app key comes last, outside the sorted fields, and the secret follows it with no
  // separator. Fields a=1 and b=2 give "a=1&b=2&app_key=", then the key, then the secret.
  text += std::string("app_key=") + kAppKey + kSecret;
  // The whole text is lower-cased, percent codes included, so "%2F" is hashed as "%2f". Only the
  // digest is then raised to upper case.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string md5 = GameTool::EncryptString(text);
  for (auto& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return md5;
}

struct Received {
  std::string path, body, contentType;
};

// An analytics back end on a loopback port that records each post and answers as told.
class FakeBackEnd {
 public:
  FakeBackEnd() {
    // Only these four paths are recorded; a post to another path gets a 404 and does not raise the
    // count. Recording the post and choosing its reply happen under one lock.
    server_.Post(R"(/api/(init_conf|login|purchase_worth|game_event))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      received_.push_back({req.path, req.body, req.get_header_value("Content-Type")});
      res.status = status_;
      res.set_content(reply_, "application/json");
    });
    // Binding before the thread starts makes the port known at once, and letting the system choose
    // it avoids clashes between test runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeBackEnd() {
    // Stopping makes the listen call return, so the join can finish. Destroying a thread that is
    // still joinable would end the program.
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  // Applies to posts handled from now on, until it is called again.
  void Answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    reply_ = std::move(body);
  }
  // Returns a copy, because the server thread may append to the list at any moment.
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Received> received_;
  int status_ = 200;
  std::string reply_ = R"({"code":0,"data":{}})";
  int port_ = 0;
};

class AnalyticsPostsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The base address ends in a slash, and the posts are still expected at "/api/..." with a
    // single one.
    Configure("http://127.0.0.1:" + std::to_string(backEnd.port()) + "/");
    GameTool::SetAttributionIdSource(nullptr);
    env = std::make_unique<SdkEnvironment>();
    crash = std::make_shared<test::RecordingCrash>();
    SdkServices::Install(crash);
  }
  void TearDown() override {
    // The environment goes first, while the settings it was built with are still in place.
    env.reset();
    ConstantsTool::Reset();
    GameTool::SetAttributionIdSource(nullptr);
  }
  static void Configure(const std::string& base) {
    // Clears the previous settings first, so a value from an earlier test cannot linger.
    ConstantsTool::Reset();
    Json s = Json::object();
    s["is_test"] = true;
    s["general_base_url_test"] = base;
    s["general_app_key"] = kAppKey;
    s["general_secret_key"] = kSecret;
    s["bundle_id"] = "com.bladeduel.game";
    ConstantsTool::Apply(s);
  }
  // Steps frames until `pred` holds or five seconds of wall-clock time have passed.
  bool PumpUntil(const std::function<bool()>& pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before the first frame, so one that already holds costs nothing. The
    // short sleep leaves time for the server thread.
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      env->Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The client, started (its configuration fetch answered) and the recorded posts cleared of it.
  NetworkManager* StartedClient() {
    NetworkManager* nm = NetworkManager::EnsureInstance();
    // The fetch stays in the recorded list, so a test's own first post is number two. Because
    // count takes the server's lock, the fetch already has its reply by then, and a later Answer
    // cannot change it.
    EXPECT_TRUE(PumpUntil([&] { return backEnd.count() >= 1; }));
    return nm;
  }
  // Needs at least one recorded post, since back on an empty list is undefined.
  Fields LastFields() { return ParseForm(backEnd.received().back().body); }
  void CheckCommon(const Fields& f) {
    EXPECT_EQ(Get(f, "bundle_id"), "com.bladeduel.game");
    EXPECT_TRUE(std::regex_match(Get(f, "nonce"), std::regex("[0-9a-z]{6,16}"))) << Get(f, "nonce");
    int64_t ts = std::stoll(Get(f, "timestamp"));
    // The small allowance covers the clock moving on between the post and this check.
    EXPECT_LE(std::llabs(ts - GameTool::GetTimestamp()), 5);
    EXPECT_EQ(Get(f, "app_key"), kAppKey);
    EXPECT_EQ(Get(f, "signature"), ExpectedSignature(f));
    auto keys = Keys(f);
    // Guards the arithmetic below: with fewer than two keys, size() - 2 would wrap around.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[keys.size() - 2], "app_key");
    EXPECT_EQ(keys.back(), "signature");
    // Everything before the last two keys must be sorted; app_key and signature are appended after
    // them.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end() - 2));
    for (auto& [k, v] : f) EXPECT_EQ(v.find(kSecret), std::string::npos) << k;
  }

  FakeBackEnd backEnd;
  std::unique_ptr<SdkEnvironment> env;
  std::shared_ptr<test::RecordingCrash> crash;
};

TEST_F(AnalyticsPostsTest, ConfigurationFetchWhenTheClientStarts) {
  // The capture has to exist before the client starts, or the start-up lines would be missed.
  LogCapture log;
  StartedClient();
  auto r = backEnd.received();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].path, "/api/init_conf");
  EXPECT_EQ(r[0].contentType, "application/x-www-form-urlencoded");
  Fields f = ParseForm(r[0].body);
  EXPECT_EQ(Keys(f), (std::vector<std::string>{"bundle_id", "nonce", "timestamp", "app_key", "signature"}));
  CheckCommon(f);
  // The server has counted the request before the client handles the reply, so the log line needs
  // a wait of its own.
  EXPECT_TRUE(PumpUntil([&] { return log.Contains(">>>>>初始化通用后台返回: {\"code\":0"); }));
  EXPECT_TRUE(log.Has(">>>>>初始化，向请求通用后台关键数据"));
  EXPECT_TRUE(crash->reports.empty());
  std::string secretLower = kSecret;
  // Signing lower-cases its text, so a logged copy of it would hold the secret in lower case.
  // Lower-casing both sides catches either form.
  for (auto& c : secretLower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& l : log.lines) {
    std::string lower = l.text;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find(secretLower), std::string::npos) << l.text;
  }
}

TEST_F(AnalyticsPostsTest, LoginRecordWithAndWithoutAGameServerLogin) {
  NetworkManager* nm = StartedClient();
  nm->SendLogin();
  ASSERT_TRUE(PumpUntil([&] { return backEnd.count() >= 2; }));
  Fields f = LastFields();
  EXPECT_EQ(backEnd.received().back().path, "/api/login");
  // Without a login the user_id field is left out altogether, not sent empty.
  EXPECT_EQ(Keys(f), (std::vector<std::string>{"af_id", "bundle_id", "idfa", "nonce", "timestamp", "version", "app_key",
                                               "signature"}));
  // SetUp removed the attribution source, so the fallback text is sent.
  EXPECT_EQ(Get(f, "af_id"), "NONE_APPSFLYER_ID");
  EXPECT_EQ(Get(f, "idfa"), "id_fa");
  EXPECT_EQ(Get(f, "version"), "1");
  CheckCommon(f);

  APIManager* api = env->Active().CreateObject("APIManager")->AddComponent<APIManager>();
  env->Frame();
  nm->SendLogin();  // the client exists but nobody has logged in: still no user id
  ASSERT_TRUE(PumpUntil([&] { return backEnd.count() >= 3; }));
  EXPECT_EQ(Get(LastFields(), "user_id"), "<absent>");

  auto login = std::make_shared<LoginResponce>();
  login->user_id = 4711;
  login->authorization = "tok-never-sent";
  // Sets the login on the API client directly, which is enough for the next record to carry the
  // user id.
  api->playerData.loginData = login;
  GameTool::SetAttributionIdSource([] { return std::string("1767225600000-1111111111111111111"); });
  GameDeviceInfo::idfa = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
  nm->SendLogin();
  ASSERT_TRUE(PumpUntil([&] { return backEnd.count() >= 4; }));
  f = LastFields();
  EXPECT_EQ(Get(f, "user_id"), "4711");
  EXPECT_EQ(Get(f, "af_id"), "1767225600000-1111111111111111111");
  EXPECT_EQ(Get(f, "idfa"), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
  CheckCommon(f);
  // The raw body can be searched because letters and hyphens are not changed by form encoding.
  EXPECT_EQ(backEnd.received().back().body.find("tok-never-sent"), std::string::npos);
}

TEST_F(AnalyticsPostsTest, PurchaseAndGameEventFields) {
  NetworkManager* nm = StartedClient();
  nm->PurchaseWorth("17", "income", "2", "1.5");
  ASSERT_TRUE(PumpUntil([&] { return backEnd.count() >= 2; }));
  EXPECT_EQ(backEnd.received().back().path, "/api/purchase_worth");
  Fields f = LastFields();
  // The arguments are id, name, type and revenue, but the keys arrive sorted, so revenue comes
  // before type.
  EXPECT_EQ(Keys(f), (std::vector<std::string>{"af_id", "bundle_id", "nonce", "purchase_id", "purchase_name", "revenue",
                                               "timestamp", "type", "app_key", "signature"}));
  EXPECT_EQ(Get(f, "purchase_id"), "17");
  EXPECT_EQ(Get(f, "purchase_name"), "income");
  EXPECT_EQ(Get(f, "type"), "2");
  EXPECT_EQ(Get(f, "revenue"), "1.5");
  CheckCommon(f);

  // The text holds quotes, spaces, a slash and an ampersand. An unencoded ampersand would split it
  // into a further field and fail the key check below.
  const std::string content =
      R"({"event_name":"enter_game","event_id":"1","event_cost_type":"money","event_cost":"0.5"} & more/so)";
  nm->SendGameEvent(content);
  ASSERT_TRUE(PumpUntil([&] { return backEnd.count() >= 3; }));
  EXPECT_EQ(backEnd.received().back().path, "/api/game_event");
  f = LastFields();
  EXPECT_EQ(Keys(f), (std::vector<std::string>{"af_id", "bundle_id", "content", "nonce", "timestamp", "app_key",
                                               "signature"}));
  EXPECT_EQ(Get(f, "content"), content);  // the raw text arrives intact
  CheckCommon(f);
}

TEST_F(AnalyticsPostsTest, AReplyThatIsNoJsonStillReachesTheCallbackAndIsReported) {
  LogCapture log;
  NetworkManager* nm = StartedClient();
  // Changed only after the configuration fetch was answered, so the single report expected below
  // belongs to the purchase post.
  backEnd.Answer(200, "ok");
  nm->PurchaseWorth("1", "Deposit", "1", "10");
  ASSERT_TRUE(PumpUntil([&] { return log.Has(">>>>>向通用后台发送内购数据的返回: ok"); }));
  ASSERT_EQ(crash->reports.size(), 1u);
  EXPECT_EQ(crash->reports[0].message, "Network Response Error");
  const std::string url = "http://127.0.0.1:" + std::to_string(backEnd.port()) + "/api/purchase_worth";
  EXPECT_EQ(crash->reports[0].detail,
            "地址: " + url + " 参数或错误:  说明: 网络请求出错了,返回数据格式错误:  服务器返回原始数据: ok");
}

TEST_F(AnalyticsPostsTest, AnHttpErrorIsReportedWithTheNetworkMessage) {
  LogCapture log;
  NetworkManager* nm = StartedClient();
  backEnd.Answer(500, R"({"code":500})");
  nm->SendGameEvent("{}");
  // The log check at the end does not wait again, so the callback must have run by the time the
  // report is seen here.
  ASSERT_TRUE(PumpUntil([&] { return !crash->reports.empty(); }));
  EXPECT_NE(crash->reports[0].detail.find("说明: 网络请求出错了,检查网络连接情况: "), std::string::npos);
  EXPECT_NE(crash->reports[0].detail.find("服务器返回原始数据: {\"code\":500}"), std::string::npos);
  EXPECT_TRUE(log.Contains(">>>>>向通用后台发送内购数据的返回: "));
}

TEST_F(AnalyticsPostsTest, AnUnreachableBackEndIsReportedOnce) {
  // The address must be in place before the environment is built, so what SetUp made is taken down
  // and rebuilt. The fixture's own TearDown later clears the new environment.
  TearDown();
  Configure("http://127.0.0.1:9/");  // nothing listens there
  env = std::make_unique<SdkEnvironment>();
  crash = std::make_shared<test::RecordingCrash>();
  SdkServices::Install(crash);
  LogCapture log;
  NetworkManager::EnsureInstance();
  ASSERT_TRUE(PumpUntil([&] { return !crash->reports.empty(); }));
  EXPECT_NE(crash->reports[0].detail.find("http://127.0.0.1:9/api/init_conf"), std::string::npos);
  EXPECT_NE(crash->reports[0].detail.find("检查网络连接情况"), std::string::npos);
  EXPECT_TRUE(log.Contains(">>>>>初始化通用后台返回: "));
  // Keeps stepping frames so that a second attempt would have time to show up as another report.
  env->Run(0.5f);
  EXPECT_EQ(crash->reports.size(), 1u);  // no retry
}

TEST_F(AnalyticsPostsTest, TimeOutsAreNotReported) {
  engine::HttpResponse timedOut;
  // Both flags are set, so this also checks that a time-out takes precedence over the general
  // network error.
  timedOut.networkError = true;
  timedOut.timedOut = true;
  timedOut.error = "Timeout was reached";
  std::string got;
  NetworkManager::Finish("http://x/api/login", timedOut, [&](const std::string& t) { got = t; });
  // The callback gets this fixed text, not the transport's own error string.
  EXPECT_EQ(got, "Request timeout");
  NetworkManager::ReportNetworkError("http://x", "Request timeout", "m", "p");
  EXPECT_TRUE(crash->reports.empty());
  // One extra character is enough for a report, so the time-out text is matched whole and not as a
  // prefix.
  NetworkManager::ReportNetworkError("http://x", "Request timeout!", "m", "p");
  EXPECT_EQ(crash->reports.size(), 1u);
}

TEST_F(AnalyticsPostsTest, NoSettingNoRequest) {
  TearDown();
  Configure("");  // the address setting left empty
  env = std::make_unique<SdkEnvironment>();
  crash = std::make_shared<test::RecordingCrash>();
  SdkServices::Install(crash);
  LogCapture log;
  NetworkManager::EnsureInstance();
  // Runs some frames so that a request, if one were made, could fail and leave a report.
  env->Run(0.2f);
  EXPECT_TRUE(log.Contains("analytics back-end address not set"));
  EXPECT_TRUE(crash->reports.empty());
}

}  // namespace
}  // namespace bd
