/*
 * Prefixes trace text and writes it to the engine log; Debug and Line obey the debug flag, while
 * LogEx writes regardless of it.
 */
#include "util/LogUtil.h"

#include "engine/platform/Log.h"

namespace bd {

using engine::Log;
using engine::LogLevel;

void LogUtil::Debug(std::string_view t) {
  if (debug) Log::Write(LogLevel::Info, "CK____" + std::string(t));
}

void LogUtil::Line(std::string_view t) {
  if (debug) Log::Write(LogLevel::Info, "CK---------->" + std::string(t));
}

void LogUtil::LogEx(std::string_view t, std::string_view message) {
  Log::Write(LogLevel::Error, std::string(t) + "----------\n" + std::string(message));
}

// The explicit string_view picks the overload above.
void LogUtil::LogEx(std::string_view t, const std::exception& e) { LogEx(t, std::string_view(e.what())); }

}  // namespace bd
