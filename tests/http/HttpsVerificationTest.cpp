// https addresses are only fetched from servers whose certificate the system trusts: a loopback
// TLS server with a freshly made self-signed certificate must be refused before any request.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/http/HttpClient.h"
#include "http/HttpLib.h"

namespace bd::test {
namespace {

// Owns a fresh key and a certificate signed with that same key, so no authority the system knows
// stands behind it. It is valid from now for 3600 seconds, which rules out expiry as the reason
// for a refusal.
struct SelfSigned {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  SelfSigned() {
    key = EVP_RSA_gen(2048);
    cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // Signing comes last because the signature covers the fields set above; a later change would
    // invalidate it.
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

TEST(HttpsVerificationTest, SelfSignedCertificateIsRefused) {
  SelfSigned id;
  ASSERT_TRUE(id.key && id.cert);
  httplib::SSLServer server(id.cert, id.key);
  ASSERT_TRUE(server.is_valid());
  // Atomic because the handler runs on the server's threads while the test reads the count on its
  // own.
  std::atomic<int> served{0};
  server.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++served;
    res.set_content("{}", "application/json");
  });
  // Bound before the thread starts, so the port is known here.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  engine::HttpClient client;
  engine::HttpRequest r;
  r.url = "https://127.0.0.1:" + std::to_string(port) + "/api/configs";
  r.timeoutSeconds = 5;
  std::optional<engine::HttpResponse> got;
  client.Send(r, [&](const engine::HttpResponse& res) { got = res; });
  for (int i = 0; i < 5000 && !got; ++i) client.Wait(1);
  // Stopped and joined before the assertions: a failed ASSERT returns at once, and destroying a
  // thread that is still joinable ends the whole program.
  server.stop();
  t.join();

  ASSERT_TRUE(got);
  EXPECT_TRUE(got->networkError) << got->error << " status " << got->status;
  EXPECT_EQ(got->status, 0);
  EXPECT_FALSE(got->error.empty());
  // No request may reach the handler, so the refusal has to come during the handshake and not
  // after an answer was fetched.
  EXPECT_EQ(served.load(), 0) << got->error;
}

}  // namespace
}  // namespace bd::test
