/*
 * Checks how NetworkManager signs a form. Fields go in through AddForm, CreateSignature computes
 * the signature, and JoinedPairs, CreatWWWForm and GetRequest are then compared with vectors from
 * wire-vectors.json or with values written out here. The signature is the upper-cased MD5 of the
 * joined pairs plus the secret, all lower-cased first. CreateSignature has to run before the form
 * is read, because the form's last field is the signature.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "net/NetworkManager.h"
#include "sdk/SdkTestSupport.h"
#include "util/GameTool.h"

namespace bd {
namespace {

using Json = nlohmann::ordered_json;
using test::LogCapture;

Json Vectors() {
  // If the file cannot be read there is no JSON to parse, so parse throws and the test fails.
  std::ifstream in(std::string(BD_TEST_FIXTURES) + "/wire-vectors.json");
  return Json::parse(in);
}

std::string Lower(std::string s) {
  // The cast to unsigned char keeps tolower defined for bytes above 127, such as those of UTF-8
  // text.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(AnalyticsSignatureTest, GoldenVectors) {
  Json v = Vectors();
  ASSERT_TRUE(v.contains("analytics"));
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(v["analytics"].empty());
  const std::string appKey = v["analytics_app_key"];
  const std::string secret = v["analytics_secret_key"];
  for (const Json& c : v["analytics"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    NetworkManager nm;
    nm.app_key = appKey;
    nm.secret_key = secret;
    for (const Json& p : c["params_in_insertion_order"]) nm.AddForm(p[0], p[1]);
    // The capture has to exist before CreateSignature, whose log lines are checked below.
    LogCapture log;
    nm.CreateSignature();

    EXPECT_EQ(nm.signature, c["signature"].get<std::string>());
    EXPECT_EQ(nm.JoinedPairs(), c["joined_pairs_logged"].get<std::string>());
    EXPECT_EQ(Lower(nm.JoinedPairs() + secret), c["keyed_lower_text"].get<std::string>());
    EXPECT_TRUE(log.Has("urlEncode之后的字符串：" + c["joined_pairs_logged"].get<std::string>()));
    EXPECT_TRUE(log.Has("MD5加密并大写化之后的字符串：" + c["signature"].get<std::string>()));
    for (const auto& l : log.lines) {
      // Neither the secret nor the keyed text reaches the log, in any letter case.
      EXPECT_EQ(Lower(l.text).find(Lower(secret)), std::string::npos) << l.text;
    }

    NetworkManager::Form expectedForm;
    for (const Json& f : c["form_fields_in_order"]) expectedForm.emplace_back(f[0], f[1]);
    EXPECT_EQ(nm.CreatWWWForm(), expectedForm);
    engine::HttpRequest r = NetworkManager::GetRequest("http://x/" + c["path"].get<std::string>(), nm.CreatWWWForm());
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, c["form_body"].get<std::string>());
    EXPECT_EQ(r.body.find(secret), std::string::npos);
  }
}

TEST(AnalyticsSignatureTest, SortedOrderAndLowerCasedEscapes) {
  NetworkManager nm;
  nm.app_key = "Ab28Hc60Qx94Kx45";
  nm.secret_key = "SECRET";
  nm.AddForm("timestamp", "1");
  nm.AddForm("nonce", "n");
  nm.AddForm("bundle_id", "b");
  nm.AddForm("content", "a b/c");
  nm.AddForm("nonce", "m");  // a second value replaces the first
  nm.CreateSignature();
  EXPECT_EQ(nm.JoinedPairs(), "bundle_id=b&content=a+b%2Fc&nonce=m&timestamp=1&app_key=Ab28Hc60Qx94Kx45");
  // Differs from the joined pairs in three ways: %2F becomes %2f, the app key is lower-cased, and
  // the secret follows in lower case with no separator.
  std::string keyed = "bundle_id=b&content=a+b%2fc&nonce=m&timestamp=1&app_key=ab46ge09vn37ec48czdldw";
  std::string md5 = GameTool::EncryptString(keyed);
  for (auto& ch : md5) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(nm.signature, md5);
  auto form = nm.CreatWWWForm();
  // Four distinct fields, as nonce counts once, plus app_key and signature make six.
  ASSERT_EQ(form.size(), 6u);
  EXPECT_EQ(form[1], (std::pair<std::string, std::string>("content", "a b/c")));  // raw value in the form
  EXPECT_EQ(form[4].first, "app_key");
  EXPECT_EQ(form[5].first, "signature");
}

TEST(AnalyticsSignatureTest, UrlEncodeTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"abcXYZ019", "abcXYZ019"},
      {"-_.!*()", "-_.!*()"},
      {"a b", "a+b"},
      {"/", "%2F"},
      {"~", "%7E"},
      {"{\"k\":1}", "%7B%22k%22%3A1%7D"},
      {"&=+%", "%26%3D%2B%25"},
      {"密", "%E5%AF%86"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(NetworkManager::UrlEncode(in), out) << in;
}

}  // namespace
}  // namespace bd
