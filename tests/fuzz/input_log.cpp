// libFuzzer target for the input-log decoder, which reads bytes straight from the network:
// whatever it takes must be a log a game could record and must read back the same from its own
// text form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/InputLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bd::InputLogDecoding d = bd::DecodeInputLog(text);
  if (!d.log) {
    if (d.error.empty()) std::abort();
    return 0;
  }
  const bd::InputLog& log = *d.log;
  int previous = 0;
  for (int step : log.throws) {
    if (step <= previous || step > log.endStep) std::abort();
    previous = step;
  }
  bd::InputLogDecoding again = bd::DecodeInputLog(bd::EncodeInputLog(log));
  if (!again.log || !(*again.log == log)) std::abort();
  return 0;
}
