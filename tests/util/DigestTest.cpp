#include "util/Digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

namespace bd {
namespace {

struct Known {
  std::string input;
  const char* sha1;
  const char* md5;
};

// The published test vectors of both hashes, and inputs that end on either side of the point
// where the length no longer fits in the last block.
TEST(DigestTest, MatchesThePublishedVectors) {
  const Known cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
       "8215ef0796a20bcaaae116d3876c664a"},
      {"message digest", "c12252ceda8be8994d5fa0290a47231c1d16aae3", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "50abf5706a150990a08b2c5ea40fa0e585554732", "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f", "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20) + " (" + std::to_string(c.input.size()) + " bytes)");
    EXPECT_EQ(Digest::Sha1Hex(c.input), c.sha1);
    EXPECT_EQ(Digest::Md5Hex(c.input), c.md5);
  }
}

std::string OpenSslHex(const EVP_MD* md, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out, &size, md, nullptr), 1);
  return Digest::Hex(out, size);
}

// Every length across three blocks, so each way the padding can fall is covered, with bytes of
// every value (signed chars must not leak into the words).
TEST(DigestTest, AgreesWithOpenSslAtEveryLengthUpToThreeBlocks) {
  std::string data;
  for (size_t n = 0; n <= 192; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Digest::Sha1Hex(data), OpenSslHex(EVP_sha1(), data));
    EXPECT_EQ(Digest::Md5Hex(data), OpenSslHex(EVP_md5(), data));
    data.push_back(static_cast<char>((n * 37 + 200) & 0xFF));
  }
}

TEST(DigestTest, HexIsLowerCaseTwoDigitsPerByte) {
  const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(Digest::Hex(bytes, sizeof bytes), "000fa0ff");
  EXPECT_EQ(Digest::Hex(bytes, 0), "");
}

}  // namespace
}  // namespace bd
