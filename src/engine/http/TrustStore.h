#pragma once
#include <string>

namespace bd::engine {

// The certificate authorities https connections are checked against: the system's (where libcurl
// itself looks for them) and any added, read once and shared by every connection. OpenSSL 3
// takes tens of milliseconds of CPU to read the system bundle, which libcurl otherwise does for
// each new connection. Used from one thread.
class TrustStore {
 public:
  TrustStore();
  ~TrustStore();
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  // Adds the certificates of a PEM file. False, with the reason in `error`, when it cannot be
  // read or holds none; nothing is added then.
  bool AddPemFile(const std::string& path, std::string& error);

  // Makes a connection's context (an SSL_CTX) check against this store; the system's authorities
  // are read on first use. False when the store could not be made.
  bool InstallInto(void* sslCtx);

 private:
  void LoadSystemOnce();

  void* store_;  // X509_STORE*
  bool systemLoaded_ = false;
};

}  // namespace bd::engine
