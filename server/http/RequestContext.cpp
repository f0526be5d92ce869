/*
 * Hands an operation its request parameters one at a time, as text or as a number. A missing
 * required parameter, or one out of bounds, is thrown as an ApiError with kBadParameter, so a
 * returned value already keeps the limits the caller gave. Sizes count bytes, not characters.
 */
#include "http/RequestContext.h"

#include "http/ApiCode.h"
#include "http/ApiError.h"
#include "util/TextCheck.h"

namespace bd::server {

std::string RequestContext::Text(const std::string& name, size_t maxBytes, bool allowEmpty) const {
  auto it = params_.find(name);
  if (it == params_.end()) throw ApiError(ApiCode::kBadParameter, "missing parameter " + name);
  if ((!allowEmpty && it->second.empty()) || it->second.size() > maxBytes) {
    throw ApiError(ApiCode::kBadParameter, "parameter " + name + " has a bad length");
  }
  return it->second;
}

// Absent and sent-empty both come back as an empty string; Has tells them apart.
std::string RequestContext::OptionalText(const std::string& name, size_t maxBytes) const {
  auto it = params_.find(name);
  if (it == params_.end()) return {};
  if (it->second.size() > maxBytes) throw ApiError(ApiCode::kBadParameter, "parameter " + name + " is too long");
  return it->second;
}

int64_t RequestContext::Int(const std::string& name, int64_t min, int64_t max) const {
  auto it = params_.find(name);
  if (it == params_.end()) throw ApiError(ApiCode::kBadParameter, "missing parameter " + name);
  const auto value = TextCheck::ParseInt(it->second);
  // Both bounds are inclusive: with min 1 and max 10, 10 passes and 11 throws.
  if (!value || *value < min || *value > max) {
    throw ApiError(ApiCode::kBadParameter, "parameter " + name + " is not a number in range");
  }
  return *value;
}

}  // namespace bd::server
