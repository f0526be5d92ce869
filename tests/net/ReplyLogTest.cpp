// Replies reach the log only without the secrets they carry.
#include <gtest/gtest.h>

#include <string>

#include "net/APIManager.h"

namespace bd::test {
namespace {

// Each case puts a secret in one reply and checks two things: the secret is gone from the text to
// be logged, and a harmless part is still there. Without the second check, a blank log line would
// pass too.
TEST(ReplyLogTest, SecretsOfRepliesAreLeftOutOfTheLog) {
  const std::string key(48, 'k');
  struct Case {
    const char* path;
    std::string reply;
    std::string secret;
    std::string kept;
  };
  // The key sits in a different place each time: a query parameter inside a URL, the bare string
  // that is the whole data, and a field of the data object.
  const Case cases[] = {
      {"paypal/start",
       R"({"code":0,"data":{"order_id":"ab","url":"http://127.0.0.1:9/paypal/checkout?order_id=ab&key=)" + key +
           R"("},"time":1})",
       key, "http://127.0.0.1:9/paypal/checkout"},
      {"stripe/charge", R"({"code":0,"data":"cs_)" + key + R"(","time":1})", key, "\"code\":0"},
      {"user/guest", R"({"code":0,"data":{"authorization":")" + key + R"(","name":"P"},"time":1})", key, "\"name\":\"P\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string logged = APIManager::RedactForLog(c.path, c.reply);
    EXPECT_EQ(logged.find(c.secret), std::string::npos) << logged;
    EXPECT_NE(logged.find(c.kept), std::string::npos) << logged;
  }
}

}  // namespace
}  // namespace bd::test
