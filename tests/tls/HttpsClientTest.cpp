// The client's HTTP layer against the server's own HTTPS listener: the certificate chain and the
// host name are always checked, a private authority is trusted only when given, connections are
// reused, and a refused certificate leaves the server without a single request.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <optional>

#include "support/CountingTlsServer.h"
#include "support/TestCertificates.h"
#include "engine/http/HttpClient.h"

namespace bd::test {
namespace {

// Sends one GET and waits for its end.
engine::HttpResponse Fetch(engine::HttpClient& client, const std::string& url) {
  engine::HttpRequest r;
  r.url = url;
  r.timeoutSeconds = 10;
  std::optional<engine::HttpResponse> got;
  client.Send(r, [&](const engine::HttpResponse& res) { got = res; });
  for (int i = 0; i < 10000 && !got; ++i) client.Wait(1);
  return got.value_or(engine::HttpResponse{});
}

class HttpsClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(certs.Ready()) << "the openssl command could not make test certificates"; }
  const TestCertificates& certs = TestCertificates::Get();
};

TEST_F(HttpsClientTest, TrustedCertificateServesRequestsOverOneReusedConnection) {
  CountingTlsServer server(certs.Cert("server"), certs.Key("server"));
  ASSERT_TRUE(server.Ready()) << server.Error();
  engine::HttpClient client;
  std::string error;
  ASSERT_TRUE(client.AddCaFile(certs.Ca(), error)) << error;
  // Both names of the certificate verify: the host name and the address.
  for (const char* host : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    const auto first = Fetch(client, server.Url(host, "/api/one"));
    EXPECT_FALSE(first.Failed()) << first.error;
    EXPECT_EQ(first.body, R"({"code":0,"data":{}})");
    EXPECT_FALSE(Fetch(client, server.Url(host, "/api/two")).Failed());
  }
  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& s : seen) EXPECT_TRUE(s.overTls) << s.path;
  // One handshake per host: the second request rode the first one's connection.
  EXPECT_EQ(seen[0].remotePort, seen[1].remotePort);
  EXPECT_EQ(seen[2].remotePort, seen[3].remotePort);
}

TEST_F(HttpsClientTest, PrivateAuthorityIsNotTrustedUnlessGiven) {
  CountingTlsServer server(certs.Cert("server"), certs.Key("server"));
  ASSERT_TRUE(server.Ready()) << server.Error();
  engine::HttpClient client;
  const auto r = Fetch(client, server.Url("localhost", "/api/configs"));
  EXPECT_TRUE(r.networkError);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(server.Requests().empty());
}

struct BadCertificate {
  const char* name;
  const char* host;
  const char* why;  // a word of curl's error text
  friend std::ostream& operator<<(std::ostream& out, const BadCertificate& b) { return out << b.name << "@" << b.host; }
};

class RefusedCertificateTest : public HttpsClientTest, public ::testing::WithParamInterface<BadCertificate> {};

TEST_P(RefusedCertificateTest, IsRefusedBeforeAnyRequestIsSent) {
  const BadCertificate& bad = GetParam();
  CountingTlsServer server(certs.Cert(bad.name), certs.Key(bad.name));
  ASSERT_TRUE(server.Ready()) << server.Error();
  engine::HttpClient client;
  std::string error;
  ASSERT_TRUE(client.AddCaFile(certs.Ca(), error)) << error;
  const auto r = Fetch(client, server.Url(bad.host, "/api/user/guest"));
  EXPECT_TRUE(r.networkError);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.error.find(bad.why), std::string::npos) << r.error;
  EXPECT_TRUE(server.Requests().empty()) << "a request crossed before the handshake succeeded";
}

INSTANTIATE_TEST_SUITE_P(Certificates, RefusedCertificateTest,
                         ::testing::Values(BadCertificate{"wrong-host", "localhost", "localhost"},
                                           BadCertificate{"wrong-host", "127.0.0.1", "127.0.0.1"},
                                           BadCertificate{"expired", "localhost", "expired"},
                                           BadCertificate{"unknown-ca", "localhost", "issuer"}),
                         [](const auto& info) {
                           std::string n = std::string(info.param.name) + "_" + info.param.host;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST_F(HttpsClientTest, UnreadableOrEmptyCaFilesAreRefusedAndChangeNothing) {
  const std::string empty = (certs.Dir() / "no-certificate.pem").string();
  std::ofstream(empty) << "not a certificate\n";
  CountingTlsServer server(certs.Cert("server"), certs.Key("server"));
  ASSERT_TRUE(server.Ready()) << server.Error();
  engine::HttpClient client;
  std::string error;
  ASSERT_TRUE(client.AddCaFile(certs.Ca(), error)) << error;
  for (const std::string& path : {(certs.Dir() / "missing.pem").string(), empty}) {
    EXPECT_FALSE(client.AddCaFile(path, error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  // The authority given first still counts.
  EXPECT_FALSE(Fetch(client, server.Url("localhost", "/api/x")).Failed());
}

TEST_F(HttpsClientTest, PlainHttpToAnotherMachineFailsWithoutAConnection) {
  engine::HttpClient client;
  // A documentation address: nothing answers there, so only the refusal can end it at once.
  const auto r = Fetch(client, "http://192.0.2.7:9/api/user/guest");
  EXPECT_TRUE(r.networkError);
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.error.find("https://"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace bd::test
