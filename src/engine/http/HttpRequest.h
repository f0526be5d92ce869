#pragma once
#include <string>
#include <utility>
#include <vector>

namespace bd::engine {

// One HTTP exchange to start: method, address, headers, body and a whole-transfer time-out.
struct HttpRequest {
  std::string method = "GET";  // any case; sent upper-cased
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double timeoutSeconds = 0;  // whole transfer, real seconds; 0: none

  void SetHeader(const std::string& name, const std::string& value);
  // A JSON body with its content type.
  void SetJsonBody(std::string json);
  // An application/x-www-form-urlencoded body, fields in the given order.
  void SetForm(const std::vector<std::pair<std::string, std::string>>& fields);

  // Form encoding of one value: letters, digits and "-_.~" stay, a space becomes "+", every
  // other byte "%XX" with upper-case hexadecimal digits.
  static std::string FormEncode(const std::string& text);
};

}  // namespace bd::engine
