// The golden wire vectors: our test signer reproduces them, and the server accepts them as sent.
#include <fstream>
#include <sstream>

#include "ServerFixture.h"
#include "accounts/TokenStore.h"
#include "db/Database.h"

namespace bd::server::test {
namespace {

nlohmann::json Vectors() {
  std::ifstream in(std::string(BD_TEST_FIXTURES) + "/wire-vectors.json");
  std::stringstream s;
  s << in.rdbuf();
  return nlohmann::json::parse(s.str());
}

Params ParamsOf(const nlohmann::json& v) {
  Params p;
  for (const auto& pair : v["params_in_insertion_order"]) p.push_back({pair[0], pair[1]});
  return p;
}

std::string TokenOf(const nlohmann::json& v, const nlohmann::json& all) {
  return v["use_auth"].get<bool>() && v["authorization_header"].is_string() && !v["authorization_header"].get<std::string>().empty()
             ? all["token"].get<std::string>()
             : std::string();
}

TEST(WireSigner, ReproducesEveryGameServerVector) {
  const nlohmann::json all = Vectors();
  for (const auto& v : all["game_server"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    EXPECT_EQ(WireSignedText(ParamsOf(v), TokenOf(v, all), all["auth_key"]), v["signed_text"].get<std::string>());
    EXPECT_EQ(WireSignature(ParamsOf(v), TokenOf(v, all), all["auth_key"]), v["signature"].get<std::string>());
  }
}

class WireVectorServer : public ServerFixture {};

// Sends a vector exactly as the client would put it on the wire.
RawReply SendVector(int port, const nlohmann::json& v) {
  std::vector<std::pair<std::string, std::string>> headers;
  if (v["authorization_header"].is_string()) headers.push_back({"authorization", v["authorization_header"]});
  if (v["method"] == "get") {
    const std::string url = v["url"];
    return HttpGet(port, url.substr(url.find("/api/")), headers);
  }
  return HttpPost(port, "/api/" + v["path"].get<std::string>(), v["body_compact"], "application/json", headers);
}

TEST_F(WireVectorServer, AcceptsTheVectorsSignatures) {
  const nlohmann::json all = Vectors();
  FixClock(std::stoll(all["game_server"][0]["params_in_insertion_order"][3][1].get<std::string>()));
  ASSERT_TRUE(StartServer());

  // The vectors' token belongs to the guest the second vector creates (user 1).
  const auto& v = all["game_server"];
  RawReply check = SendVector(Port(), v[0]);
  EXPECT_EQ(check.Code(), 0) << check.body;
  EXPECT_EQ(check.Data()["upgrade"], 0);
  RawReply guest = SendVector(Port(), v[1]);
  ASSERT_EQ(guest.Code(), 0) << guest.body;
  const int64_t userId = guest.Data()["user_id"];
  {
    Database db;
    std::string error;
    ASSERT_TRUE(db.Open(DbPath(), &error)) << error;
    auto lock = db.Lock();
    TokenStore::Store(db, userId, all["token"], Now() + 3600);
  }
  RawReply configs = SendVector(Port(), v[2]);
  EXPECT_EQ(configs.Code(), 0) << configs.body;
  EXPECT_TRUE(configs.Data()["room"].is_array());

  // Signed without a token: the signature holds, the missing login does not.
  RawReply noToken = SendVector(Port(), v[3]);
  EXPECT_EQ(noToken.Code(), 1100) << noToken.body;

  // b and a: signature accepted; the operation then finds no game id.
  RawReply gameEnd = SendVector(Port(), v[4]);
  EXPECT_EQ(gameEnd.Code(), 1003) << gameEnd.body;

  // The body's own "signature" member sits before "name"; the server reads it wherever it is.
  RawReply name = SendVector(Port(), v[5]);
  EXPECT_EQ(name.Code(), 0) << name.body;
  EXPECT_EQ(name.Data()["name"], "Ann");
}

TEST_F(WireVectorServer, RefusesAVectorWithOneCharacterChanged) {
  const nlohmann::json all = Vectors();
  FixClock(1767225600);
  ASSERT_TRUE(StartServer());
  nlohmann::json v = all["game_server"][1];
  std::string body = v["body_compact"];
  body.replace(body.find("English"), 7, "Englisj");
  RawReply r = HttpPost(Port(), "/api/user/guest", body, "application/json");
  EXPECT_EQ(r.Code(), 1001) << r.body;
}

}  // namespace
}  // namespace bd::server::test
