// Fuzz target: bytes a server sends back, read by the plain-http client's reply reader whole
// and again in two pieces split by the first byte. The reader must end in a state (reading,
// done, failed) without a crash, and a done reply's body stays within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/http/HttpWire.h"

namespace {

using bd::engine::HttpReplyReader;

void Read(std::string_view first, std::string_view second, bool closed) {
  HttpReplyReader r;
  r.Feed(first);
  r.Feed(second);
  if (closed) r.Closed();
  if (r.state() == HttpReplyReader::State::Done && r.body().size() > HttpReplyReader::kMaxBody) std::abort();
  (void)r.Header("content-type");
  (void)r.KeepAlive();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  Read(all, {}, true);
  if (size > 1) {
    size_t cut = data[0] % size;
    Read(all.substr(1, cut), all.substr(1 + cut), data[0] & 1);
  }
  return 0;
}
