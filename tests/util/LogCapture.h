/*
 * Gathers log lines for a test: the constructor registers a sink that appends each line it is
 * given to a public vector, and the destructor takes the sink out. Tests then search by whole text
 * or by fragment.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/platform/Log.h"

namespace bd::testing {

// Collects the platform log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    id_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view text) {
      lines.push_back({level, std::string(text)});
    });
  }
  ~LogCapture() { engine::Log::RemoveSink(id_); }
  // The sink holds this object's address, so a copy would receive nothing and would remove the
  // same sink again.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    engine::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines;

  int Count(const std::string& text) const {
    int n = 0;
    for (const Line& l : lines) n += l.text == text ? 1 : 0;
    return n;
  }
  bool Contains(const std::string& fragment) const {
    for (const Line& l : lines)
      if (l.text.find(fragment) != std::string::npos) return true;
    return false;
  }

 private:
  int id_ = 0;
};

}  // namespace bd::testing
