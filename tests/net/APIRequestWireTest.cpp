// The wire format against the golden vectors: signed text, digest, GET address, POST body and the
// authorization header, byte for byte, without any network.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "net/APIRequest.h"

namespace bd::test {
namespace {

// The test parameter is an index into the "game_server" array of the vectors file. ConstantsTool
// holds static settings, so they are reset on both sides of a test.
class WireVectorTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    vectors = WireVectors();
    ConstantsTool::Reset();
    // The base must be in place before a request is constructed, because relative paths are joined
    // to it there. Taking it from the vectors makes the addresses match the recorded ones.
    ConstantsTool::Apply(Json{{"server_url", vectors["server_base"]}});
  }
  void TearDown() override { ConstantsTool::Reset(); }
  Json vectors;
};

TEST_P(WireVectorTest, ReproducesGoldenVector) {
  // Reading an absent member through a const Json is undefined, so every vector has to carry all
  // the members used here, with null standing for no authorization header.
  const Json& v = vectors["game_server"][GetParam()];
  SCOPED_TRACE(v["name"].get<std::string>());
  APIRequest r(v["path"].get<std::string>(), v["method"].get<std::string>(), nullptr);
  // The parameters are stored as an array of pairs so that their insertion order is explicit.
  for (const auto& p : v["params_in_insertion_order"]) r.AddParam(p[0].get<std::string>(), p[1].get<std::string>());
  r.SetUseAuth(v["use_auth"].get<bool>());
  // A null authorization header in the vector means "no token sent"; "" means "sent empty".
  std::string token = v["authorization_header"].is_string() ? v["authorization_header"].get<std::string>() : "";
  const std::string key = vectors["auth_key"];

  // Checked before BuildHttpRequest, which adds the signature to forms. A mismatch here points at
  // the text, a mismatch only below at the digest or the encoding.
  EXPECT_EQ(APIRequest::SignedText(r.forms, r.useAuth, token, key), v["signed_text"].get<std::string>());
  engine::HttpRequest http = r.BuildHttpRequest(10, token, key);
  EXPECT_EQ(r.forms["signature"], v["signature"]);

  auto header = std::find_if(http.headers.begin(), http.headers.end(),
                             [](const auto& h) { return h.first == "authorization"; });
  if (v["authorization_header"].is_null()) {
    EXPECT_EQ(header, http.headers.end());
  } else {
    // Has to stop the test on failure, because the next line dereferences the iterator.
    ASSERT_NE(header, http.headers.end());
    EXPECT_EQ(header->second, v["authorization_header"].get<std::string>());
  }

  if (v["method"] == "get") {
    EXPECT_EQ(http.url, v["url"].get<std::string>());
    EXPECT_TRUE(http.body.empty());
    EXPECT_EQ(std::count_if(http.headers.begin(), http.headers.end(),
                            [](const auto& h) { return h.first == "Content-Type"; }),
              0);
  } else {
    EXPECT_EQ(http.url, vectors["server_base"].get<std::string>() + v["path"].get<std::string>());
    EXPECT_EQ(http.body, v["body_compact"].get<std::string>());
    Json body = Json::parse(http.body);
    std::vector<std::string> members;
    // Json is the ordered variant, so iteration follows the order in the body. The default
    // nlohmann type would sort the names and hide a wrong order.
    for (auto it = body.begin(); it != body.end(); ++it) members.push_back(it.key());
    EXPECT_EQ(Json(members), v["body_members_in_order"]);
  }
}

// The upper bound is excluded, so this runs indexes 0 to 5. A vector added to the file is not
// tested until the bound is raised.
INSTANTIATE_TEST_SUITE_P(GameServer, WireVectorTest, ::testing::Range(0, 6));

TEST(APIRequestTest, DigestsMatchVectors) {
  const Json vectors = WireVectors();
  for (const auto& d : vectors["digests"])
    EXPECT_EQ(APIRequest::Sha1Signature(d["text"].get<std::string>()), d["sha1_lower"].get<std::string>());
}

TEST(APIRequestTest, FullAddressIsUsedUnchanged) {
  ConstantsTool::Reset();
  // A base different from the full address below makes it visible if the base were prepended by
  // mistake.
  ConstantsTool::Apply(Json{{"server_url", "http://127.0.0.1:1/api/"}});
  APIRequest full("https://example.invalid/x/y", "get", nullptr);
  EXPECT_EQ(full.url, "https://example.invalid/x/y");
  APIRequest relative("user/login", "post", nullptr);
  EXPECT_EQ(relative.url, "http://127.0.0.1:1/api/user/login");
  ConstantsTool::Reset();
}

TEST(APIRequestTest, RepeatedParamKeepsItsPlaceAndIntegersAreDecimal) {
  APIRequest r("http://h/p", "post", nullptr);
  // The second "x" overwrites the value in the first slot, so "x" stays ahead of "y". Numbers are
  // stored as strings, which is why -42 appears in quotes.
  r.AddParam("x", 1).AddParam("y", -42).AddParam("x", "again");
  EXPECT_EQ(r.forms.dump(), R"({"x":"again","y":"-42"})");
}

TEST(APIRequestTest, SigningIsRepeatableSoRetriesResendTheSameRequest) {
  APIRequest r("http://h/p", "get", nullptr);
  r.AddParam("timestamp", "5").AddParam("a", "1");
  auto first = r.BuildHttpRequest(10, "tok", "key");
  auto second = r.BuildHttpRequest(10, "tok", "key");
  EXPECT_EQ(first.url, second.url);
  // The parameters were added as timestamp, then a, but are signed and sent sorted by name. The
  // signed text is the token "tok", the query "a=1&timestamp=5" and the key "key" joined without
  // separators. The second build matches only because the signature stored by the first is left
  // out of the text.
  EXPECT_EQ(first.url, "http://h/p?a=1&timestamp=5&signature=" + APIRequest::Sha1Signature("toka=1&timestamp=5key"));
}

TEST(APIRequestTest, QueryValuesThatWouldDecodeDifferentlyAreEscaped) {
  // The server must decode exactly the signed text: "+", "&", "%", space and non-ASCII bytes
  // cannot travel raw in a query.
  APIRequest r("http://h/p", "get", nullptr);
  r.AddParam("q", "a+b&c=d %é");
  auto http = r.BuildHttpRequest(10, "", "k");
  // Only the address is escaped; the signature below covers the raw value. The single character é
  // becomes two escapes, one for each of its UTF-8 bytes.
  EXPECT_EQ(http.url.substr(0, http.url.find("&signature")), "http://h/p?q=a%2Bb%26c%3Dd%20%25%C3%A9");
  EXPECT_EQ(r.forms["signature"], APIRequest::Sha1Signature("q=a+b&c=d %ék"));
}

TEST(APIRequestTest, InvalidUtf8InAValueDoesNotThrow) {
  APIRequest r("http://h/p", "post", nullptr);
  // The byte 0xFF never occurs in valid UTF-8, and nlohmann's dump throws on such text by default,
  // so building the body has to handle it explicitly.
  r.AddParam("name", std::string("A\xff"));
  EXPECT_NO_THROW(r.BuildHttpRequest(10, "", "k"));
}

TEST(APIRequestTest, HandlersRunInOrderAndAnExceptionEndsTheLoop) {
  APIRequest r("http://h/p", "post", nullptr);
  std::vector<int> calls;
  r.AddSuccessedHandler([&](const Json&) { calls.push_back(1); })
      .AddSuccessedHandler([&](const Json&) {
        // Recorded before the throw, so the expected {1, 2} proves that this handler ran and the
        // third did not.
        calls.push_back(2);
        throw std::runtime_error("boom");
      })
      .AddSuccessedHandler([&](const Json&) { calls.push_back(3); });
  EXPECT_THROW(r.ExecSuccessHandler(Json::object()), std::runtime_error);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace bd::test
