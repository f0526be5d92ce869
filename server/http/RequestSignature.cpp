/*
 * Computes a request's signature and compares it with the one sent: Verify calls Sign, which
 * hashes the text SignedText joins. The map iterates in name order, so the order in which
 * parameters arrived does not matter.
 */
#include "http/RequestSignature.h"

#include "util/Crypto.h"

namespace bd::server {

std::string RequestSignature::SignedText(const std::map<std::string, std::string>& params, std::string_view token,
                                         std::string_view key) {
  std::string text(token);
  bool first = true;
  for (const auto& [name, value] : params) {
    if (name == "signature") continue;
    // A flag, since the skipped signature may come first. Token T, a=1, b=2 and key K give
    // "Ta=1&b=2K".
    if (!first) text.push_back('&');
    first = false;
    text.append(name).push_back('=');
    text.append(value);
  }
  text.append(key);
  return text;
}

std::string RequestSignature::Sign(const std::map<std::string, std::string>& params, std::string_view token,
                                   std::string_view key) {
  return Crypto::Sha1Hex(SignedText(params, token, key));
}

bool RequestSignature::Verify(const std::map<std::string, std::string>& params, std::string_view token,
                              std::string_view key, std::string_view signature) {
  return Crypto::ConstantTimeEquals(Sign(params, token, key), signature);
}

}  // namespace bd::server
