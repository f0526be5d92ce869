#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace bd::server {

// The parameters of one API request as they arrived, a GET query or a POST body that is a JSON
// object of texts, and the checks every operation shares. Malformed input is an ApiError (code
// 1003 or 1005, 1001 for a signature of the wrong form), never anything worse.
class RequestParams {
 public:
  using Map = std::map<std::string, std::string>;
  struct Limits {
    size_t maxParams = 32;
    size_t maxParamBytes = 4096;
    size_t maxBodyBytes = 64 * 1024;
  };

  // `target` is the request target with its query; `body` is read only for POST, and refused
  // when it came compressed.
  static Map Parse(const std::string& method, const std::string& target, const std::string& body, bool bodyCompressed,
                   const Limits& limits);
  // Parameter sizes and encoding, and the common parameters every request carries.
  static void Check(const Map& params, const Limits& limits);
};

}  // namespace bd::server
