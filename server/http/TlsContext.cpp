#include "http/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace bd::server {
namespace {

// OpenSSL's reason for the last failure, or `fallback`.
std::string Reason(const std::string& fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return fallback + " (" + text + ")";
}

}  // namespace

std::shared_ptr<const TlsContext> TlsContext::Load(const std::string& certPath, const std::string& keyPath,
                                                   std::string& error) {
  ERR_clear_error();
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) {
    error = Reason("cannot set up TLS");
    return nullptr;
  }
  std::shared_ptr<const TlsContext> owned(new TlsContext(ctx));
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // One recv takes whatever has arrived, not a record header and then its body.
  SSL_CTX_set_read_ahead(ctx, 1);
  // An idle keep-alive connection gives its record buffers back (about 34 KiB each) until its next
  // request: thousands of them wait at once.
  SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
  if (SSL_CTX_set_cipher_list(ctx, kCiphers12) != 1 ||
      SSL_CTX_set_ciphersuites(ctx, "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256") != 1) {
    error = Reason("cannot set the TLS ciphers");
    return nullptr;
  }
  if (SSL_CTX_use_certificate_chain_file(ctx, certPath.c_str()) != 1) {
    error = Reason("cannot read the TLS certificate " + certPath);
    return nullptr;
  }
  if (SSL_CTX_use_PrivateKey_file(ctx, keyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
    // OpenSSL checks here already that the key belongs to the certificate.
    error = Reason("cannot read the TLS key " + keyPath + ", or it does not belong to the certificate " + certPath);
    return nullptr;
  }
  if (SSL_CTX_check_private_key(ctx) != 1) {
    error = Reason("the TLS key " + keyPath + " does not belong to the certificate " + certPath);
    return nullptr;
  }
  return owned;
}

TlsContext::~TlsContext() { SSL_CTX_free(ctx_); }

}  // namespace bd::server
