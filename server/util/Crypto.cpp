#include "util/Crypto.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace bd::server {
namespace {

std::string ToHex(const unsigned char* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 0x0F]);
  }
  return out;
}

// Fetched once: OpenSSL's implicit fetch behind EVP_sha1() and friends takes a global lock on
// every call, which request threads would otherwise queue on.
struct FetchedDigest {
  explicit FetchedDigest(const char* name) : md(EVP_MD_fetch(nullptr, name, nullptr)) {}
  ~FetchedDigest() { EVP_MD_free(md); }
  EVP_MD* md;
};

struct DigestContext {
  DigestContext() : ctx(EVP_MD_CTX_new()) {}
  ~DigestContext() { EVP_MD_CTX_free(ctx); }
  EVP_MD_CTX* ctx;
};

std::string DigestHex(const EVP_MD* md, std::string_view text) {
  thread_local DigestContext holder;
  EVP_MD_CTX* ctx = holder.ctx;
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int size = 0;
  if (md == nullptr || ctx == nullptr || EVP_DigestInit_ex(ctx, md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx, text.data(), text.size()) != 1 || EVP_DigestFinal_ex(ctx, out.data(), &size) != 1) {
    return {};
  }
  return ToHex(out.data(), size);
}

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

std::string Crypto::Sha1Hex(std::string_view text) {
  static const FetchedDigest sha1("SHA1");
  return DigestHex(sha1.md, text);
}

std::string Crypto::Md5Hex(std::string_view text) {
  static const FetchedDigest md5("MD5");
  return DigestHex(md5.md, text);
}

std::string Crypto::Sha256Hex(std::string_view text) {
  unsigned char out[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return ToHex(out, sizeof out);
}

std::string Crypto::RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return ToHex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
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
