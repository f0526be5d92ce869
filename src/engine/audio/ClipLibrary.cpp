/*
 * Hands out shared clips by name, looking in a process-wide cache first and asking the synthesiser
 * second. What Get makes is stored, so later calls return the same clip, while an unknown name is
 * not stored and logs its error again on each try. A clip added under a synthesised name hides the
 * synthesised one until Clear.
 */
#include "engine/audio/ClipLibrary.h"

#include <map>
#include <set>

#include "engine/audio/ClipSynth.h"
#include "engine/platform/Log.h"

namespace bd::engine {

namespace {
std::map<std::string, AudioClipPtr, std::less<>>& Cache() {
  static std::map<std::string, AudioClipPtr, std::less<>> cache;
  return cache;
}
}  // namespace

AudioClipPtr ClipLibrary::Get(std::string_view name) {
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  AudioClipPtr clip = ClipSynth::Make(name);
  if (!clip) {
    Log::Write(LogLevel::Error, "sound clip not found: " + std::string(name));
    return nullptr;
  }
  cache.emplace(std::string(name), clip);
  return clip;
}

void ClipLibrary::Add(AudioClipPtr clip) {
  if (!clip) return;
  // std::move is only a cast here, so the name is read before the pointer is emptied.
  Cache()[clip->name()] = std::move(clip);
}

bool ClipLibrary::Has(std::string_view name) {
  if (Cache().count(name)) return true;
  for (std::string_view n : ClipSynth::Names())
    if (n == name) return true;
  return false;
}

std::vector<std::string> ClipLibrary::Names() {
  std::set<std::string> all;
  for (auto& [name, clip] : Cache()) all.insert(name);
  for (std::string_view n : ClipSynth::Names()) all.emplace(n);
  return {all.begin(), all.end()};
}

void ClipLibrary::Clear() { Cache().clear(); }

}  // namespace bd::engine
