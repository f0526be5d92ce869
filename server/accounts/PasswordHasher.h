#pragma once
#include <cstdint>
#include <string>

namespace bd::server {

// The client sends a digest of the password, never the password; the server hashes that digest
// again with libsodium's memory-hard crypto_pwhash_str. Slow on purpose: call without locks.
class PasswordHasher {
 public:
  // opsLimit/memLimit 0: libsodium's interactive limits.
  PasswordHasher(uint64_t opsLimit, size_t memLimit);
  std::string Hash(const std::string& digest) const;
  static bool Verify(const std::string& stored, const std::string& digest);

 private:
  uint64_t opsLimit_;
  size_t memLimit_;
};

}  // namespace bd::server
