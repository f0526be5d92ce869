#pragma once

namespace bd {

// Debian's cpp-httplib is built with TLS, and the library initialises OpenSSL the moment it is
// loaded: configuration, providers and every error string, about 2 MB of the client's memory.
// The client's embedded server speaks plain HTTP on loopback only, and https goes through
// libcurl, which initialises OpenSSL itself when it is first used. So the program defines
// OPENSSL_init_ssl (found before libssl's, as the program comes first): a call made while the
// libraries are still being loaded is skipped, as OpenSSL initialises itself at first use;
// every call after that goes to libssl's.
class OpenSslStart {
 public:
  // Calls passed on to libssl.
  static int PassedCalls();
};

}  // namespace bd
