#pragma once
#include <memory>
#include <string>

#include <openssl/types.h>

namespace bd::server {

// The server's TLS settings: its certificate chain and private key, TLS 1.2 and 1.3 only, forward
// secret AEAD ciphers only, no compression and no renegotiation. Shared by every connection.
class TlsContext {
 public:
  // Null, with the reason in `error`, when the files cannot be read or do not match.
  static std::shared_ptr<const TlsContext> Load(const std::string& certPath, const std::string& keyPath,
                                                std::string& error);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  SSL_CTX* Handle() const { return ctx_; }

  // The TLS 1.2 cipher list (TLS 1.3 suites are all AEAD and forward secret already).
  static constexpr const char* kCiphers12 =
      "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
      "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

 private:
  explicit TlsContext(SSL_CTX* ctx) : ctx_(ctx) {}
  SSL_CTX* ctx_;
};

}  // namespace bd::server
