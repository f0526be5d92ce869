// Many players' keep-alive connections open at once on a server with few request threads: each
// is served in turn as its requests come, none waits for another connection to go away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RawConnection.h"
#include "ServerFixture.h"

namespace bd::server::test {
namespace {

class ManyClients : public ServerFixture {
 protected:
  nlohmann::json Overrides() const override {
    nlohmann::json o = ServerFixture::Overrides();
    // Far fewer than the clients; the default cap per address, the clients spread over several.
    o["server"] = {{"threads", 4}, {"max_connections_per_address", 16}};
    return o;
  }

  static std::string PostRequest(const std::string& path, const std::string& body, const std::string& token) {
    return "POST /api/" + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" +
           (token.empty() ? std::string() : "authorization: " + token + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  static nlohmann::json Answer(RawConnection& c) {
    return nlohmann::json::parse(RawConnection::Body(c.Response()), nullptr, false);
  }
};

TEST_F(ManyClients, TwoHundredIdleKeepAliveClientsEachLogInAndAreAnswered) {
  ASSERT_TRUE(StartServer());
  constexpr int kClients = 200;
  std::vector<std::unique_ptr<RawConnection>> connections;
  std::vector<ApiTestClient> players;
  for (int i = 0; i < kClients; ++i) {
    const std::string source = "127.0.0." + std::to_string(2 + i / 16);
    connections.push_back(std::make_unique<RawConnection>(Port(), source.c_str()));
    ASSERT_TRUE(connections.back()->Connected()) << i;
    players.push_back(Client("many-" + std::to_string(i)));
  }
  // All connected and idle; now every one logs in at once, then the answers are read.
  for (int i = 0; i < kClients; ++i) {
    ApiTestClient& p = players[static_cast<size_t>(i)];
    connections[static_cast<size_t>(i)]->Send(
        PostRequest("user/guest", p.PostBody(p.WithCommon(ApiTestClient::GuestLoginParams()), nullptr), ""));
  }
  for (int i = 0; i < kClients; ++i) {
    const nlohmann::json answer = Answer(*connections[static_cast<size_t>(i)]);
    ASSERT_TRUE(answer.is_object()) << "client " << i << " got no answer";
    ASSERT_EQ(answer["code"], 0) << answer.dump();
    players[static_cast<size_t>(i)].token = answer["data"]["authorization"].get<std::string>();
    EXPECT_FALSE(players[static_cast<size_t>(i)].token.empty());
  }
  // Idle again; each asks for its balance over the same connection with its own token, the last
  // first, and gets its own account's answer.
  for (int i = kClients - 1; i >= 0; --i) {
    ApiTestClient& p = players[static_cast<size_t>(i)];
    RawConnection& c = *connections[static_cast<size_t>(i)];
    c.Send(PostRequest("user/auto_login_passday", p.PostBody(p.WithCommon({}), &p.token), p.token));
    const nlohmann::json answer = Answer(c);
    ASSERT_TRUE(answer.is_object()) << "client " << i << " got no second answer";
    EXPECT_EQ(answer["code"], 0) << answer.dump();
    EXPECT_EQ(answer["data"]["authorization"], p.token);
  }
}

}  // namespace
}  // namespace bd::server::test
