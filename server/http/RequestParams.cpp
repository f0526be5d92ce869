/*
 * Turns a GET query or a JSON body into one map of names to values, then checks what every request
 * must carry. Both sources go through the same put step, so name form, parameter count and
 * duplicates are judged alike. Parse does not check the size or encoding of single values, so
 * Check has to run on the map before they are relied on. Both report bad input by throwing
 * ApiError.
 */
#include "http/RequestParams.h"

#include <nlohmann/json.hpp>

#include "http/ApiCode.h"
#include "http/ApiError.h"
#include "util/JsonText.h"
#include "util/TextCheck.h"

namespace bd::server {
namespace {

// The client does not form-encode query values, so only %XX escapes (added by its URI parser)
// are undone; a '+' stays a '+'.
std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Both digits must lie inside the text: for "%4", i + 2 equals the size 2, so this throws
      // before reading past the end.
      if (i + 2 >= text.size()) throw ApiError(ApiCode::kBadParameter, "bad escape in query");
      const int hi = TextCheck::HexDigit(text[i + 1]);
      const int lo = TextCheck::HexDigit(text[i + 2]);
      if (hi < 0 || lo < 0) throw ApiError(ApiCode::kBadParameter, "bad escape in query");
      // "%41" gives 4 * 16 + 1 = 65, the letter A. Any byte can result, which is why UTF-8 is
      // checked on decoded values.
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

RequestParams::Map RequestParams::Parse(const std::string& method, const std::string& target, const std::string& body,
                                         bool bodyCompressed, const Limits& limits) {
  Map params;
  auto put = [&](std::string name, std::string value) {
    if (!TextCheck::IsParamName(name)) throw ApiError(ApiCode::kBadParameter, "bad parameter name");
    // Tested before inserting: with a limit of 32, the 33rd parameter throws.
    if (params.size() >= limits.maxParams) throw ApiError(ApiCode::kBadParameter, "too many parameters");
    // emplace keeps an existing entry and reports false, so a repeated name is refused instead of
    // one value silently winning.
    if (!params.emplace(std::move(name), std::move(value)).second) {
      throw ApiError(ApiCode::kBadParameter, "parameter given twice");
    }
  };
  if (method == "GET") {
    const size_t q = target.find('?');
    if (q == std::string::npos) return params;
    std::string_view query(target);
    query.remove_prefix(q + 1);
    while (!query.empty()) {
      const size_t amp = query.find('&');
      const std::string_view pair = query.substr(0, amp);
      // After the last pair the view becomes empty, which ends the loop.
      query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
      // Stray separators are harmless: "a=1&&b=2" gives two parameters.
      if (pair.empty()) continue;
      const size_t eq = pair.find('=');
      if (eq == std::string_view::npos) throw ApiError(ApiCode::kBadParameter, "query pair without '='");
      // Decoding comes after splitting, so an escaped '&' or '=' stays data. Only the first '='
      // splits: "a=b=c" gives a the value "b=c".
      put(PercentDecode(pair.substr(0, eq)), PercentDecode(pair.substr(eq + 1)));
    }
    return params;
  }
  if (bodyCompressed) {
    throw ApiError(ApiCode::kBadBody, "compressed request bodies are not accepted");
  }
  const nlohmann::ordered_json object = JsonText::Parse(body, limits.maxBodyBytes);
  if (object.is_discarded() || !object.is_object()) throw ApiError(ApiCode::kBadBody, "body is not a JSON object");
  for (const auto& member : object.items()) {
    if (!member.value().is_string()) throw ApiError(ApiCode::kBadBody, "every body member must be a text");
    put(member.key(), member.value().get<std::string>());
  }
  return params;
}

void RequestParams::Check(const Map& params, const Limits& limits) {
  for (const auto& [name, value] : params) {
    if (value.size() > limits.maxParamBytes) throw ApiError(ApiCode::kBadParameter, "parameter " + name + " is too long");
    if (!TextCheck::IsValidUtf8(value)) throw ApiError(ApiCode::kBadParameter, "parameter " + name + " is not UTF-8");
  }
  auto need = [&](const char* name, size_t maxBytes) {
    // Absent, empty and over-long values share one error; these limits are tighter than the
    // general one above.
    auto it = params.find(name);
    if (it == params.end() || it->second.empty() || it->second.size() > maxBytes) {
      throw ApiError(ApiCode::kBadParameter, std::string("missing or bad parameter ") + name);
    }
    return it->second;
  };
  need("udid", 128);
  need("bundle_id", 128);
  need("version", 16);
  // 18 digits always fit an int64_t, whose largest value has 19.
  if (!TextCheck::ParseInt(need("timestamp", 18))) throw ApiError(ApiCode::kBadParameter, "timestamp is not a number");
  const auto sig = params.find("signature");
  // Only the form is tested here; RequestSignature::Verify compares the value.
  if (sig == params.end() || !TextCheck::IsLowerHex(sig->second, 40)) throw ApiError(ApiCode::kBadSignature, "bad signature");
}

}  // namespace bd::server
