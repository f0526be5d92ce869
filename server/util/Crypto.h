#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bd::server {

// Digests and randomness the server needs. Digests are written as lower-case hex.
class Crypto {
 public:
  static std::string Sha1Hex(std::string_view text);
  static std::string Md5Hex(std::string_view text);
  static std::string Sha256Hex(std::string_view text);

  // `bytes` cryptographically random bytes as lower-case hex (2 * bytes characters).
  static std::string RandomHex(size_t bytes);
  // Uniform in [0, upperBound); 0 when upperBound is 0.
  static uint32_t RandomBelow(uint32_t upperBound);
  // Four random bytes read as a signed 32-bit integer.
  static int32_t RandomSeed();

  // Equal length and content, in time independent of where they differ.
  static bool ConstantTimeEquals(std::string_view a, std::string_view b);

  // libsodium must be initialised once before any of the above; safe to call repeatedly.
  static bool Init();
};

}  // namespace bd::server
