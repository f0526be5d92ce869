/*
 * Writes log lines with a UTC time to standard error, dropping those below a level that can be
 * changed while other threads log.
 */
#include "util/ServerLog.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace bd::server {
namespace {
std::atomic<int> gLevel{0};
std::mutex gWriteMutex;
}  // namespace

void ServerLog::SetLevel(Level level) { gLevel = static_cast<int>(level); }
void ServerLog::Info(std::string_view text) { Write(Level::Info, text); }
void ServerLog::Warn(std::string_view text) { Write(Level::Warn, text); }
void ServerLog::Error(std::string_view text) { Write(Level::Error, text); }

void ServerLog::Write(Level level, std::string_view text) {
  if (static_cast<int>(level) < gLevel.load()) return;
  // Indexed by the level's number, so the order must match the Level enum.
  static const char* names[] = {"info", "warn", "error"};
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  // Held for the write alone, so lines from different threads do not mix.
  std::lock_guard<std::mutex> lock(gWriteMutex);
  // The explicit length is needed because a string_view may lack a terminating zero.
  std::fprintf(stderr, "%s bladeduel-server %s: %.*s\n", stamp, names[static_cast<int>(level)],
               static_cast<int>(text.size()), text.data());
}

}  // namespace bd::server
