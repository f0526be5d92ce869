/*
 * Builds signed requests as a player's device would, sends them over loopback HTTP and turns each
 * answer into a RawReply. Call adds the common parameters and hands over to Send, which signs the
 * full list and puts it in the query for GET or in a JSON body otherwise. LoginAsGuest stores the
 * token that later calls both sign with and send as the authorization header, so it comes before
 * calls that need a logged-in player. The signature always covers the plain values, before any URL
 * or JSON encoding.
 */
#include "ApiTestClient.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>

#include "http/HttpLib.h"

namespace bd::server::test {
namespace {

std::string Hex(const unsigned char* d, unsigned int n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned int i = 0; i < n; ++i) {
    s.push_back(digits[d[i] >> 4]);
    s.push_back(digits[d[i] & 15]);
  }
  return s;
}

// The buffer fits the longest digest OpenSSL has; n receives the length really written, so SHA-1
// gives 40 hex characters and MD5 32.
std::string Digest(const EVP_MD* md, const std::string& text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), out.data(), &n, md, nullptr);
  return Hex(out.data(), n);
}

RawReply FromResult(const httplib::Result& r) {
  RawReply reply;
  // With no HTTP answer at all, status stays 0 and Code() gives -1.
  if (!r) return reply;
  reply.status = r->status;
  reply.body = r->body;
  // Exceptions are off: a body that is not JSON becomes a discarded value, for which Code() gives
  // -1, so HTML or empty answers do not throw.
  reply.json = nlohmann::json::parse(r->body, nullptr, false);
  return reply;
}

}  // namespace

std::string Sha1Hex(const std::string& text) { return Digest(EVP_sha1(), text); }
std::string Md5Hex(const std::string& text) { return Digest(EVP_md5(), text); }

// Token "T", key "K" and the parameters b=2, a=1 give "Ta=1&b=2K": no separator after the token or
// before the key. A "signature" entry is left out, so signing an already signed list gives the
// same result.
std::string WireSignedText(const Params& params, const std::string& token, const std::string& key) {
  std::vector<std::pair<std::string, std::string>> sorted;
  for (const auto& p : params) {
    if (p.first != "signature") sorted.push_back(p);
  }
  // Stable, so that entries with the same name stay in the order given and the text is repeatable.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text = token;
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (i) text += "&";
    text += sorted[i].first + "=" + sorted[i].second;
  }
  return text + key;
}

std::string WireSignature(const Params& params, const std::string& token, const std::string& key) {
  return Sha1Hex(WireSignedText(params, token, key));
}

ApiTestClient::ApiTestClient(int p, std::string k, std::function<int64_t()> c, std::string device)
    : udid(std::move(device)), key(std::move(k)), port(p), clock(std::move(c)) {}

Params ApiTestClient::Common() const {
  // The clock is read at each call; timestampShift lets a test send a request that looks old or
  // early.
  return {{"udid", udid}, {"bundle_id", bundleId}, {"version", "1"},
          {"timestamp", std::to_string(clock() + timestampShift)}};
}

Params ApiTestClient::WithCommon(const Params& extra) const {
  // Two calls with equal parameters in one second would carry one signature and the second would
  // get the first's stored reply; a sequence number keeps a test's calls distinct.
  static std::atomic<uint64_t> sequence{0};
  Params all = Common();
  all.push_back({"test_seq", std::to_string(++sequence)});
  for (const auto& p : extra) {
    // A name already present is overwritten in place, so each appears once and a test can replace
    // even "udid" or "timestamp". If `extra` repeats a name, its last value wins.
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& q) { return q.first == p.first; });
    if (it != all.end()) it->second = p.second; else all.push_back(p);
  }
  return all;
}

RawReply ApiTestClient::Call(const std::string& method, const std::string& path, const Params& extra, bool useAuth) {
  // Without useAuth the null token means no authorization header and an empty token in the signed
  // text.
  return Send(method, path, WithCommon(extra), useAuth ? &token : nullptr);
}

Params ApiTestClient::Signed(const Params& allParams, const std::string* tok) const {
  Params signedParams = allParams;
  const std::string sig = WireSignature(signedParams, tok ? *tok : std::string(), key);
  auto it = std::find_if(signedParams.begin(), signedParams.end(), [](const auto& q) { return q.first == "signature"; });
  if (it != signedParams.end()) it->second = sig; else signedParams.push_back({"signature", sig});
  return signedParams;
}

std::string ApiTestClient::PostBody(const Params& allParams, const std::string* tok) const {
  // The ordered kind keeps the parameters as listed; the plain json object would sort them by
  // name. All values go out as JSON strings, numbers included.
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  for (const auto& p : Signed(allParams, tok)) body[p.first] = p.second;
  return body.dump();
}

RawReply ApiTestClient::Send(const std::string& method, const std::string& path, const Params& allParams,
                             const std::string* tok) {
  std::vector<std::pair<std::string, std::string>> headers;
  if (tok) headers.push_back({"authorization", *tok});
  if (method == "GET") {
    // Signed over the raw values; only the copy put in the target below is percent-encoded.
    const std::string sig = WireSignature(allParams, tok ? *tok : std::string(), key);
    std::vector<std::pair<std::string, std::string>> sorted(allParams.begin(), allParams.end());
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(), [](const auto& q) { return q.first == "signature"; }),
                 sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string target = "/api/" + path + "?";
    for (const auto& p : sorted) target += httplib::detail::encode_query_param(p.first) + "=" +
                                           httplib::detail::encode_query_param(p.second) + "&";
    // Each pair above ends in "&", so the signature follows directly, and hex digits need no
    // encoding.
    target += "signature=" + sig;
    return HttpGet(port, target, headers);
  }
  return HttpPost(port, "/api/" + path, PostBody(allParams, tok), "application/json", headers);
}

Params ApiTestClient::GuestLoginParams(const Params& extra) {
  Params p = extra;
  // These come after `extra`, and WithCommon lets the later value win, so through GuestLogin they
  // replace entries of the same name in `extra`.
  p.push_back({"timezone", "Asian/Shanghai"});
  p.push_back({"language", "English"});
  p.push_back({"device_info", R"({"name":"Test PC","os":"Linux"})"});
  return p;
}

RawReply ApiTestClient::GuestLogin(const Params& extra) { return Call("POST", "user/guest", GuestLoginParams(extra), false); }

nlohmann::json ApiTestClient::LoginAsGuest() {
  RawReply r = GuestLogin();
  // A failed login returns a null json and leaves the earlier token in place.
  if (r.Code() != 0) return nullptr;
  token = r.Data()["authorization"].get<std::string>();
  return r.Data();
}

nlohmann::json ApiTestClient::Balance() {
  RawReply r = Call("POST", "user/auto_login_passday");
  if (r.Code() != 0) return nullptr;
  return r.Data()["balance"];
}

RawReply HttpGet(int port, const std::string& target, const std::vector<std::pair<std::string, std::string>>& headers) {
  httplib::Client cli("127.0.0.1", port);
  // Seconds; a server that stays silent longer yields the empty reply of FromResult instead of
  // hanging the test.
  cli.set_read_timeout(30);
  httplib::Headers h;
  for (const auto& [k, v] : headers) h.emplace(k, v);
  return FromResult(cli.Get(target.c_str(), h));
}

RawReply HttpPost(int port, const std::string& target, const std::string& body, const std::string& contentType,
                  const std::vector<std::pair<std::string, std::string>>& headers) {
  httplib::Client cli("127.0.0.1", port);
  cli.set_read_timeout(30);
  httplib::Headers h;
  for (const auto& [k, v] : headers) h.emplace(k, v);
  return FromResult(cli.Post(target.c_str(), h, body, contentType.c_str()));
}

}  // namespace bd::server::test
