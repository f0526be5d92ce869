/*
 * Sends each line to standard error while echo is on, to the log file while one is open, and to
 * the sinks in the order they were added. The outputs share one state object, made on first use.
 */
#include "engine/platform/Log.h"

#include <cstdio>
#include <map>

namespace bd::engine {

namespace {
struct LogState {
  FILE* file = nullptr;
  bool echo = true;
  int nextSink = 1;
  std::map<int, std::function<void(LogLevel, std::string_view)>> sinks;
};
LogState& State() {
  static LogState s;
  return s;
}
const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "I";
    case LogLevel::Warning: return "W";
    case LogLevel::Error: return "E";
  }
  return "I";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = State();
  // A string_view need not end in a null character, so its length is passed along.
  if (s.echo) std::fprintf(stderr, "%s %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
  if (s.file) {
    std::fprintf(s.file, "%s %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    std::fflush(s.file);
  }
  // A sink must not remove itself from here, as the loop still stands on its map entry.
  for (auto& [id, sink] : s.sinks) sink(level, text);
}

bool Log::OpenFile(const std::string& path) {
  // At most one file is open at a time.
  CloseFile();
  State().file = std::fopen(path.c_str(), "a");
  return State().file != nullptr;
}

void Log::CloseFile() {
  if (State().file) std::fclose(State().file);
  State().file = nullptr;
}

void Log::SetEcho(bool on) { State().echo = on; }

int Log::AddSink(std::function<void(LogLevel, std::string_view)> sink) {
  int id = State().nextSink++;
  State().sinks[id] = std::move(sink);
  return id;
}

void Log::RemoveSink(int id) { State().sinks.erase(id); }

}  // namespace bd::engine
