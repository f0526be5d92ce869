/*
 * Puts a gate in front of libssl's initialiser: until a start-up constructor sets a flag, calls
 * report success without doing anything, and later ones are counted and forwarded to the next
 * definition dlsym finds.
 */
#include "app/OpenSslStart.h"

#include <dlfcn.h>
#include <openssl/ssl.h>

#include <atomic>

namespace bd {
namespace {

// Zero until the program's own initialisers run, which is after every library's.
std::atomic<bool> programStarted{false};
std::atomic<int> passed{0};

__attribute__((constructor(101))) void MarkProgramStarted() { programStarted = true; }

using InitSsl = int (*)(uint64_t, const OPENSSL_INIT_SETTINGS*);

InitSsl LibsslInit() {
  static const InitSsl real = reinterpret_cast<InitSsl>(dlsym(RTLD_NEXT, "OPENSSL_init_ssl"));
  return real;
}

}  // namespace

int OpenSslStart::PassedCalls() { return passed; }

}  // namespace bd

extern "C" int OPENSSL_init_ssl(uint64_t opts, const OPENSSL_INIT_SETTINGS* settings) {
  if (!bd::programStarted) return 1;
  const bd::InitSsl real = bd::LibsslInit();
  // 0 is OpenSSL's failure value, so the caller sees a failed start.
  if (real == nullptr) return 0;
  ++bd::passed;
  return real(opts, settings);
}
