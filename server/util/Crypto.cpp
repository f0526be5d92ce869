#include "util/Crypto.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "util/Digest.h"

namespace bd::server {
namespace {

// Game draws (match seeds, the house's rival) take four bytes at a time; libsodium asks the
// kernel once per call, so they come from a per-thread block of its output instead, refilled
// when used up. Secrets (tokens, order ids) still come straight from libsodium.
void DrawBytes(unsigned char* out, size_t size) {
  struct Block {
    ~Block() { sodium_memzero(bytes.data(), bytes.size()); }
    std::array<unsigned char, 1024> bytes{};
    size_t used = 1024;
  };
  thread_local Block block;
  while (size > 0) {
    if (block.used == block.bytes.size()) {
      randombytes_buf(block.bytes.data(), block.bytes.size());
      block.used = 0;
    }
    const size_t take = std::min(size, block.bytes.size() - block.used);
    std::memcpy(out, block.bytes.data() + block.used, take);
    // Bytes handed out are not kept.
    sodium_memzero(block.bytes.data() + block.used, take);
    block.used += take;
    out += take;
    size -= take;
  }
}

uint32_t DrawU32() {
  unsigned char b[4];
  DrawBytes(b, sizeof b);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

std::string Crypto::Sha1Hex(std::string_view text) { return Digest::Sha1Hex(text); }

std::string Crypto::Md5Hex(std::string_view text) { return Digest::Md5Hex(text); }

std::string Crypto::Sha256Hex(std::string_view text) {
  unsigned char out[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return Digest::Hex(out, sizeof out);
}

std::string Crypto::RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return Digest::Hex(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

uint32_t Crypto::RandomBelow(uint32_t upperBound) {
  if (upperBound < 2) return 0;
  // Values below 2^32 mod upperBound are redrawn, so every result is equally likely.
  const uint32_t min = (1U + ~upperBound) % upperBound;
  uint32_t r = 0;
  do {
    r = DrawU32();
  } while (r < min);
  return r % upperBound;
}

int32_t Crypto::RandomSeed() { return static_cast<int32_t>(DrawU32()); }

bool Crypto::ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Crypto::Init() { return sodium_init() >= 0; }

}  // namespace bd::server
