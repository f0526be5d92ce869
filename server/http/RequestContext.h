#pragma once
#include <any>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "db/Database.h"

namespace bd::server {

// One verified request as an operation sees it.
class RequestContext {
 public:
  RequestContext(Database& db, std::map<std::string, std::string> params, int64_t now)
      : db_(db), params_(std::move(params)), now_(now) {}

  Database& Db() { return db_; }
  int64_t Now() const { return now_; }
  void SetNow(int64_t now) { now_ = now; }
  int64_t UserId() const { return userId_; }
  void SetUserId(int64_t id) { userId_ = id; }
  const std::string& Token() const { return token_; }
  void SetToken(std::string token) { token_ = std::move(token); }
  const std::string& BaseUrl() const { return baseUrl_; }
  void SetBaseUrl(std::string url) { baseUrl_ = std::move(url); }

  bool Has(const std::string& name) const { return params_.count(name) != 0; }
  // Text parameter of 1..maxBytes bytes (0 allowed when allowEmpty); ApiError otherwise.
  std::string Text(const std::string& name, size_t maxBytes, bool allowEmpty = false) const;
  std::string OptionalText(const std::string& name, size_t maxBytes) const;
  // Decimal integer parameter within [min, max]; ApiError otherwise.
  int64_t Int(const std::string& name, int64_t min, int64_t max) const;
  const std::map<std::string, std::string>& Params() const { return params_; }
  // What a prepare step hands to its execute step.
  nlohmann::json& Scratch() { return scratch_; }
  // What an operation's own read of the login token (ApiRouter::Endpoint::readUser) read
  // besides, for its prepare step.
  std::any& Carried() { return carried_; }

 private:
  Database& db_;
  std::map<std::string, std::string> params_;
  int64_t now_;
  int64_t userId_ = 0;
  std::string token_;
  nlohmann::json scratch_ = nlohmann::json::object();
  std::any carried_;
  std::string baseUrl_;
};

}  // namespace bd::server
