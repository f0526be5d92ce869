// The analytics back end: the vectors' forms are accepted, altered ones refused, events listed.
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "ServerFixture.h"

namespace bd::server::test {
namespace {

nlohmann::json AnalyticsVectors() {
  std::ifstream in(std::string(BD_TEST_FIXTURES) + "/wire-vectors.json");
  std::stringstream s;
  s << in.rdbuf();
  return nlohmann::json::parse(s.str())["analytics"];
}

class Analytics : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    FixClock(1767225600);
    ASSERT_TRUE(StartServer());
  }
  RawReply Post(const std::string& path, const std::string& body) {
    return HttpPost(Port(), "/analytics/" + path, body, "application/x-www-form-urlencoded");
  }
};

TEST_F(Analytics, VectorFormsAreAcceptedAndStored) {
  for (const auto& v : AnalyticsVectors()) {
    SCOPED_TRACE(v["name"].get<std::string>());
    RawReply r = Post(v["path"], v["form_body"]);
    EXPECT_EQ(r.Code(), 0) << r.body;
    // The same form again is the same event.
    EXPECT_EQ(Post(v["path"], v["form_body"]).body, r.body);
  }
  RawReply list = HttpGet(Port(), "/analytics/api/events?path=api/game_event");
  ASSERT_EQ(list.Code(), 0) << list.body;
  ASSERT_EQ(list.Data().size(), 1u);
  EXPECT_EQ(list.Data()[0]["fields"]["content"].get<std::string>().substr(0, 15), "{\"event_name\":\"");
  EXPECT_EQ(HttpGet(Port(), "/analytics/api/events").Data().size(), 2u);
}

TEST_F(Analytics, AlteredFormsAreRefused) {
  const nlohmann::json v = AnalyticsVectors()[1];
  const std::string body = v["form_body"];
  struct Case {
    const char* name;
    std::string from, to;
    int code;
  };
  const Case cases[] = {
      {"content changed", "a+b%2Fc", "a+b%2Fd", 1001},
      {"signature changed", "3816A87FDCF6E9885B45E4C1BA536D29", "3816A87FDCF6E9885B45E4C1BA536D28", 1001},
      {"other app key", "app_key=Ab12Cd34Ef56Gh78", "app_key=Ab12Cd34Ef56Gh79", 1001},
      {"field dropped", "af_id=NONE_APPSFLYER_ID&", "", 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string altered = body;
    altered.replace(altered.find(c.from), c.from.size(), c.to);
    EXPECT_EQ(Post(v["path"], altered).Code(), c.code);
  }
  // Lower-case hex of the right digest is the same signature.
  std::string lower = body;
  lower.replace(lower.find("3816A87FDCF6E9885B45E4C1BA536D29"), 32, "3816a87fdcf6e9885b45e4c1ba536d29");
  EXPECT_EQ(Post(v["path"], lower).Code(), 0);
  EXPECT_EQ(Post(v["path"], "%zz=1").Code(), 1005);
  EXPECT_EQ(Post(v["path"], "").Code(), 1003);
}

TEST_F(Analytics, StaleFormIsRefused) {
  Advance(20 * 3600);
  const nlohmann::json v = AnalyticsVectors()[0];
  EXPECT_EQ(Post(v["path"], v["form_body"]).Code(), 1002);
}

// Each form sent by several senders at once to two instances on one database: the copies'
// transactions conflict (each looked for the form before storing it), the losers are run again
// and find the stored event, so every copy gets the same reply, or "busy" once retries run out.
TEST_F(Analytics, OneFormSentToTwoInstancesAtOnceIsOneEvent) {
  if (!OnServerDatabase()) GTEST_SKIP() << "instances share a database server only";
  GameServer other;
  ASSERT_TRUE(other.Start(Options())) << other.LastError();
  const nlohmann::json vectors = AnalyticsVectors();
  for (const auto& v : vectors) {
    SCOPED_TRACE(v["name"].get<std::string>());
    std::vector<RawReply> replies(8);
    std::vector<std::thread> senders;
    for (size_t i = 0; i < replies.size(); ++i) {
      senders.emplace_back([&, i] {
        replies[i] = HttpPost(i % 2 == 0 ? Port() : other.Port(), "/analytics/" + v["path"].get<std::string>(),
                              v["form_body"], "application/x-www-form-urlencoded");
      });
    }
    for (auto& t : senders) t.join();
    std::string stored;
    for (const RawReply& r : replies) {
      if (r.Code() == 1501) continue;
      ASSERT_EQ(r.Code(), 0) << r.body;
      if (stored.empty()) stored = r.body;
      EXPECT_EQ(r.body, stored);
    }
    EXPECT_FALSE(stored.empty()) << "every copy answered busy";
  }
  EXPECT_EQ(HttpGet(Port(), "/analytics/api/events").Data().size(), vectors.size());
}

}  // namespace
}  // namespace bd::server::test
