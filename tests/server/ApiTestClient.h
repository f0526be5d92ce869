#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace bd::server::test {

using Params = std::vector<std::pair<std::string, std::string>>;

// Signs the way the game client does, written here from the wire rules alone (not from the
// server's code): token, sorted name=value pairs joined with '&', key; SHA-1 lower hex.
std::string WireSignedText(const Params& params, const std::string& token, const std::string& key);
std::string WireSignature(const Params& params, const std::string& token, const std::string& key);
std::string Sha1Hex(const std::string& text);
std::string Md5Hex(const std::string& text);

struct RawReply {
  int status = 0;
  std::string body;
  nlohmann::json json;
  int Code() const { return json.is_object() && json.contains("code") ? json["code"].get<int>() : -1; }
  const nlohmann::json& Data() const { return json["data"]; }
};

// One player's device talking to the server over loopback.
class ApiTestClient {
 public:
  ApiTestClient(int port, std::string key, std::function<int64_t()> clock, std::string udid = "device-1");

  // Common parameters first, then `extra` in order; signed; GET query or POST JSON body.
  RawReply Call(const std::string& method, const std::string& path, const Params& extra = {}, bool useAuth = true);
  // The same request, but with parameters already complete (e.g. to resend byte for byte).
  RawReply Send(const std::string& method, const std::string& path, const Params& allParams, const std::string* token);
  Params Common() const;
  // Common() with `extra` over it and a sequence number that keeps equal calls distinct.
  Params WithCommon(const Params& extra) const;
  // `allParams` with their signature (replacing one given).
  Params Signed(const Params& allParams, const std::string* token) const;
  // The JSON body a POST of `allParams` carries, signed.
  std::string PostBody(const Params& allParams, const std::string* token) const;
  static Params GuestLoginParams(const Params& extra = {});

  RawReply GuestLogin(const Params& extra = {});
  // Guest login, keeping the token; returns the login record.
  nlohmann::json LoginAsGuest();
  nlohmann::json Balance();  // through the automatic login

  std::string token;
  std::string udid;
  std::string bundleId = "com.bladeduel.game";
  int64_t timestampShift = 0;  // added to the clock for the "timestamp" parameter
  std::string key;
  int port;
  std::function<int64_t()> clock;
};

RawReply HttpGet(int port, const std::string& target, const std::vector<std::pair<std::string, std::string>>& headers = {});
RawReply HttpPost(int port, const std::string& target, const std::string& body, const std::string& contentType,
                  const std::vector<std::pair<std::string, std::string>>& headers = {});

}  // namespace bd::server::test
