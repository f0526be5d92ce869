#include "app/OpenSslStart.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace bd {
namespace {

// Skipping the call made while the libraries load is checked on the real program (an e2e test);
// here, that every later call still reaches libssl.
TEST(OpenSslStartTest, LaterCallsReachLibsslAndTlsStillWorks) {
  const int before = OpenSslStart::PassedCalls();
  ASSERT_EQ(OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr), 1);
  EXPECT_EQ(OpenSslStart::PassedCalls(), before + 1);
  // The error strings asked for are there: libssl's own initialisation ran.
  const char* reason = ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_CERTIFICATE_VERIFY_FAILED));
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, "certificate verify failed");
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  EXPECT_NE(ctx, nullptr);
  SSL_CTX_free(ctx);
}

}  // namespace
}  // namespace bd
