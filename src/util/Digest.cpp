/*
 * Computes SHA-1 and MD5 over a whole in-memory text and turns digests into hex. EachBlock cuts
 * the input into 64-byte blocks, adds the padding and passes each block to the hash's own lambda,
 * which folds it into the running state h. After the last block that state is written out as
 * bytes, big-endian for SHA-1 and little-endian for MD5. No state outlives a call, so calls do not
 * affect each other.
 */
#include "util/Digest.h"

#include <cstring>

namespace bd {
namespace {

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
// The callers pass constants from 1 to 30.
constexpr uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Both hashes take 64-byte blocks; the last ones carry a 0x80 byte, zeros and the bit length
// (big-endian for SHA-1, little-endian for MD5).
template <typename Compress>
void EachBlock(std::string_view data, bool bigEndianLength, Compress compress) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  const size_t size = data.size();
  size_t whole = size / 64;
  for (size_t i = 0; i < whole; ++i) compress(bytes + i * 64);
  // Two blocks of zeros, enough for the longest ending; the bytes not overwritten below serve as
  // the zero padding.
  uint8_t tail[128] = {};
  const size_t rest = size - whole * 64;
  // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
  if (rest > 0) std::memcpy(tail, bytes + whole * 64, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes must fit behind the rest. With 55 bytes left they fill
  // one block exactly (55 + 1 + 8 = 64); with 56 a second block is needed. Empty input still
  // produces one block.
  const size_t tailSize = rest < 56 ? 64 : 128;
  const uint64_t bits = static_cast<uint64_t>(size) * 8;
  // The lowest length byte comes first out of the shift. For a 3-byte text, bits is 24, stored at
  // tail[63] for SHA-1 and at tail[56] for MD5.
  for (int i = 0; i < 8; ++i) {
    const auto b = static_cast<uint8_t>(bits >> (8 * i));
    if (bigEndianLength) tail[tailSize - 1 - i] = b;
    else tail[tailSize - 8 + i] = b;
  }
  compress(tail);
  if (tailSize == 128) compress(tail + 64);
}

}  // namespace

Digest::Sha1Bytes Digest::Sha1(std::string_view data) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  EachBlock(data, true, [&h](const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) | (uint32_t{block[4 * i + 2]} << 8) |
             uint32_t{block[4 * i + 3]};
    // Stretches the 16 message words to 80; each new word needs earlier ones, so the loop must run
    // upwards.
    for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
      else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
      else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      else f = b ^ c ^ d, k = 0xCA62C1D6;
      // Computed before the shuffle below, which overwrites a and e. The sums wrap modulo 2^32, as
      // the algorithm requires.
      const uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
      e = d, d = c, c = RotateLeft(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  });
  Sha1Bytes out;
  // Highest byte first: a word 0x67452301 comes out as 67 45 23 01.
  for (int i = 0; i < 20; ++i) out[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

Digest::Md5Bytes Digest::Md5(std::string_view data) {
  static constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                     5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                     4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                     6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  // floor(abs(sin(i + 1)) * 2^32)
  static constexpr uint32_t kSine[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  EachBlock(data, false, [&h](const uint8_t* block) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
      m[i] = uint32_t{block[4 * i]} | (uint32_t{block[4 * i + 1]} << 8) | (uint32_t{block[4 * i + 2]} << 16) |
             (uint32_t{block[4 * i + 3]} << 24);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      // g picks the message word, in a different order for each group of 16 steps: step 16 reads
      // word 1, step 32 word 5 and step 48 word 0.
      if (i < 16) f = (b & c) | (~b & d), g = i;
      else if (i < 32) f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
      else if (i < 48) f = b ^ c ^ d, g = (3 * i + 5) % 16;
      else f = c ^ (b | ~d), g = (7 * i) % 16;
      // The old d is kept because it becomes the next a, while the sum for b still needs the old
      // a; a is therefore assigned last.
      const uint32_t t = d;
      d = c, c = b;
      b = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
      a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d;
  });
  Md5Bytes out;
  // Lowest byte first, the reverse of SHA-1: 0x67452301 comes out as 01 23 45 67.
  for (int i = 0; i < 16; ++i) out[i] = static_cast<uint8_t>(h[i / 4] >> (8 * (i % 4)));
  return out;
}

std::string Digest::Hex(const uint8_t* data, size_t size) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High half first, so the byte 0x0A becomes "0a" and leading zeros are kept.
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0x0F]);
  }
  return out;
}

std::string Digest::Sha1Hex(std::string_view data) {
  const auto d = Sha1(data);
  return Hex(d.data(), d.size());
}

std::string Digest::Md5Hex(std::string_view data) {
  const auto d = Md5(data);
  return Hex(d.data(), d.size());
}

}  // namespace bd
