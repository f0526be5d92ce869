/*
 * Forwards the text unchanged to the engine log, with Alert mapped to the warning level.
 */
#include "util/GameLog.h"

#include "engine/platform/Log.h"

namespace bd {

using engine::LogLevel;

void GameLog::Log(std::string_view t) { engine::Log::Write(LogLevel::Info, t); }
void GameLog::Alert(std::string_view t) { engine::Log::Write(LogLevel::Warning, t); }
void GameLog::Error(std::string_view t) { engine::Log::Write(LogLevel::Error, t); }

}  // namespace bd
