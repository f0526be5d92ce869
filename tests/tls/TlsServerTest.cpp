// bladeduel-server's HTTPS: when it serves plain HTTP at all, which protocol versions and
// ciphers it accepts, and that a connection speaking anything but TLS reaches no handler.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/CountingTlsServer.h"
#include "GameServer.h"
#include "support/TestCertificates.h"

namespace bd::test {
namespace {

int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A handshake with the given limits from a bare OpenSSL client that trusts every certificate
// (only the protocol is under test here); the negotiated version, or 0 when refused.
int Handshake(int port, int minVersion, int maxVersion, const char* ciphers12 = nullptr) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, minVersion);
  SSL_CTX_set_max_proto_version(ctx, maxVersion);
  // Old protocols stay off at OpenSSL's default security level; the point is what the server allows.
  SSL_CTX_set_security_level(ctx, 0);
  if (ciphers12) SSL_CTX_set_cipher_list(ctx, ciphers12);
  SSL* ssl = SSL_new(ctx);
  const int fd = ConnectLoopback(port);
  int version = 0;
  if (fd >= 0 && SSL_set_fd(ssl, fd) == 1 && SSL_connect(ssl) == 1) version = SSL_version(ssl);
  ERR_clear_error();
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  if (fd >= 0) ::close(fd);
  return version;
}

class TlsServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(certs.Ready()) << "the openssl command could not make test certificates"; }
  const TestCertificates& certs = TestCertificates::Get();
};

TEST_F(TlsServerTest, OnlyTls12AndTls13WithForwardSecretAeadCiphers) {
  CountingTlsServer server(certs.Cert("server"), certs.Key("server"));
  ASSERT_TRUE(server.Ready()) << server.Error();
  EXPECT_EQ(Handshake(server.Port(), TLS1_3_VERSION, TLS1_3_VERSION), TLS1_3_VERSION);
  EXPECT_EQ(Handshake(server.Port(), TLS1_2_VERSION, TLS1_2_VERSION), TLS1_2_VERSION);
  EXPECT_EQ(Handshake(server.Port(), TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305"), TLS1_2_VERSION);
  EXPECT_EQ(Handshake(server.Port(), TLS1_VERSION, TLS1_1_VERSION), 0);
  // Without forward secrecy, with CBC, or with a broken cipher: refused.
  for (const char* weak : {"AES128-GCM-SHA256", "ECDHE-ECDSA-AES128-SHA", "ECDHE-ECDSA-AES256-SHA384", "DES-CBC3-SHA"})
    EXPECT_EQ(Handshake(server.Port(), TLS1_2_VERSION, TLS1_2_VERSION, weak), 0) << weak;
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TlsServerTest, PlainHttpToTheTlsPortReachesNoHandler) {
  CountingTlsServer server(certs.Cert("server"), certs.Key("server"));
  ASSERT_TRUE(server.Ready()) << server.Error();
  const int fd = ConnectLoopback(server.Port());
  ASSERT_GE(fd, 0);
  const std::string request = "GET /api/configs HTTP/1.1\r\nHost: localhost\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  // The server gives up on the handshake and closes; whatever it sent is no HTTP reply.
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fd);
  EXPECT_EQ(got.find("HTTP/1.1"), std::string::npos);
  EXPECT_TRUE(server.Requests().empty());
}

// A handshake dribbled in a byte at a time still ends at the read time-out: the limit is on the
// whole handshake, not on each read.
TEST_F(TlsServerTest, ASlowHandshakeIsCutOffAtTheReadTimeOut) {
  CountingTlsServer server(certs.Cert("server"), certs.Key("server"), std::chrono::milliseconds(500));
  ASSERT_TRUE(server.Ready()) << server.Error();
  const int fd = ConnectLoopback(server.Port());
  ASSERT_GE(fd, 0);
  timeval wait{0, 200 * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  // The start of a ClientHello record that promises 512 bytes.
  const unsigned char start[] = {0x16, 0x03, 0x01, 0x02, 0x00, 0x01, 0x00, 0x01, 0xfc, 0x03, 0x03};
  bool closed = false;
  int sent = 0;
  // One byte every 200 ms: each single read would be well inside the time-out.
  for (; sent < 40 && !closed; ++sent) {
    const unsigned char byte = sent < static_cast<int>(sizeof start) ? start[sent] : 0x00;
    if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) {
      closed = true;
      break;
    }
    char buf[64];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  ::close(fd);
  EXPECT_TRUE(closed) << "still open after " << sent << " bytes";
  EXPECT_LT(sent, 40);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TlsServerTest, PlainHttpOnlyOnLoopbackUnlessAllowed) {
  const std::filesystem::path dir = certs.Dir() / "start";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* host;
    std::string cert, key;
    bool insecure;
    const char* error;  // a part of the reason, or null when it starts
  };
  // 192.0.2.1 is no address of this machine: a start that passes the transport checks fails to
  // bind there, so no test listens beyond loopback.
  const Case cases[] = {
      {"127.0.0.1", "", "", false, nullptr},
      {"0.0.0.0", "", "", false, "refusing to serve plain HTTP on 0.0.0.0"},
      {"192.0.2.1", "", "", false, "refusing to serve plain HTTP on 192.0.2.1"},
      {"192.0.2.1", "", "", true, "cannot bind"},
      {"192.0.2.1", certs.Cert("server"), certs.Key("server"), false, "cannot bind"},
      {"127.0.0.1", certs.Cert("server"), certs.Key("server"), false, nullptr},
      {"127.0.0.1", certs.Cert("server"), "", false, "both a certificate"},
      {"127.0.0.1", "", certs.Key("server"), false, "both a certificate"},
      {"127.0.0.1", certs.Cert("server"), certs.Key("expired"), false, "does not belong"},
      {"127.0.0.1", (dir / "missing.pem").string(), certs.Key("server"), false, "cannot read the TLS certificate"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " cert=" + c.cert + " key=" + c.key);
    server::ServerOptions o;
    o.host = c.host;
    o.dbPath = (dir / ("server" + std::to_string(n++) + ".db")).string();
    o.quiet = true;
    o.tlsCertPath = c.cert;
    o.tlsKeyPath = c.key;
    o.insecureHttp = c.insecure;
    server::GameServer s;
    const bool started = s.Start(o);
    if (c.error) {
      EXPECT_FALSE(started);
      EXPECT_NE(s.LastError().find(c.error), std::string::npos) << s.LastError();
    } else {
      ASSERT_TRUE(started) << s.LastError();
      EXPECT_EQ(s.ApiBaseUrl().rfind(c.cert.empty() ? "http://" : "https://", 0), 0u) << s.ApiBaseUrl();
    }
    s.Stop();
  }
}

}  // namespace
}  // namespace bd::test
