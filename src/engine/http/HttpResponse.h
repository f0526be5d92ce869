#pragma once
#include <string>

namespace bd::engine {

// How an exchange ended. `status` is 0 when no HTTP reply arrived (network error, time-out,
// cancellation at shutdown never reaches a callback).
struct HttpResponse {
  long status = 0;
  std::string body;
  std::string error;          // empty when the transfer worked and the status is below 400
  bool networkError = false;  // no usable reply: connection, TLS, time-out, ...
  bool timedOut = false;
  // Where a redirect reply (3xx with a Location) points, made absolute; empty otherwise. The
  // client never follows redirects itself.
  std::string redirectUrl;

  bool HttpError() const { return status >= 400; }
  bool Failed() const { return networkError || HttpError() || status == 0; }
};

}  // namespace bd::engine
