#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace bd {

// SHA-1 and MD5, which the game's request signatures and stored checks are made of. Our own
// code rather than OpenSSL's: the first digest through OpenSSL loads its configuration and its
// default provider, about 2 MB the client would otherwise carry for two small hashes.
class Digest {
 public:
  using Sha1Bytes = std::array<uint8_t, 20>;
  using Md5Bytes = std::array<uint8_t, 16>;

  static Sha1Bytes Sha1(std::string_view data);
  static Md5Bytes Md5(std::string_view data);
  // The same digests as lower-case hex.
  static std::string Sha1Hex(std::string_view data);
  static std::string Md5Hex(std::string_view data);

  // `size` bytes as lower-case hex.
  static std::string Hex(const uint8_t* data, size_t size);
};

}  // namespace bd
