#include "util/Crypto.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <array>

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

std::string DigestHex(const EVP_MD* md, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), out.data(), &size, md, nullptr) != 1) return {};
  return ToHex(out.data(), size);
}

}  // namespace

std::string Crypto::Sha1Hex(std::string_view text) { return DigestHex(EVP_sha1(), text); }
std::string Crypto::Md5Hex(std::string_view text) { return DigestHex(EVP_md5(), text); }
std::string Crypto::Sha256Hex(std::string_view text) { return DigestHex(EVP_sha256(), text); }

std::string Crypto::RandomHex(size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  return ToHex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

uint32_t Crypto::RandomBelow(uint32_t upperBound) {
  if (upperBound == 0) return 0;
  return randombytes_uniform(upperBound);
}

int32_t Crypto::RandomSeed() {
  unsigned char b[4];
  randombytes_buf(b, sizeof b);
  const uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(v);
}

bool Crypto::ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Crypto::Init() { return sodium_init() >= 0; }

}  // namespace bd::server
