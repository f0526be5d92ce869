/*
 * Hashes password digests with libsodium and checks them. The string Hash returns carries its own
 * salt and limits, so Verify needs no object, and hashes made under earlier limits still verify
 * after the configuration changes.
 */
#include "accounts/PasswordHasher.h"

#include <sodium.h>

#include <stdexcept>

namespace bd::server {

PasswordHasher::PasswordHasher(uint64_t opsLimit, size_t memLimit)
    : opsLimit_(opsLimit == 0 ? crypto_pwhash_OPSLIMIT_INTERACTIVE : opsLimit),
      memLimit_(memLimit == 0 ? crypto_pwhash_MEMLIMIT_INTERACTIVE : memLimit) {
  // Values below libsodium's minimum are raised, since crypto_pwhash_str refuses them.
  if (opsLimit_ < crypto_pwhash_OPSLIMIT_MIN) opsLimit_ = crypto_pwhash_OPSLIMIT_MIN;
  if (memLimit_ < crypto_pwhash_MEMLIMIT_MIN) memLimit_ = crypto_pwhash_MEMLIMIT_MIN;
}

std::string PasswordHasher::Hash(const std::string& digest) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, digest.data(), digest.size(), opsLimit_, memLimit_) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  // libsodium ends the text with a zero byte, so this stops at its real length.
  return std::string(out);
}

bool PasswordHasher::Verify(const std::string& stored, const std::string& digest) {
  if (stored.empty()) return false;
  return crypto_pwhash_str_verify(stored.c_str(), digest.data(), digest.size()) == 0;
}

}  // namespace bd::server
