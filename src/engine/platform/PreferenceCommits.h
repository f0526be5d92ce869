#pragma once
#include "engine/core/EngineSystem.h"

namespace bd::engine {

class Engine;
class PreferenceStore;

// Commits what the preference store held during a frame at the frame's end: the writes of one
// knife hit become one transaction instead of one each, and nothing is lost to a kill after it.
class PreferenceCommitSystem : public EngineSystem {
 public:
  explicit PreferenceCommitSystem(PreferenceStore& store) : store_(store) {}
  void EndFrame() override;

 private:
  PreferenceStore& store_;
};

// Makes the store hold its writes and commits them at the end of every frame (once per
// engine). The store must outlive the engine; it commits whatever is left when it closes.
void InstallPreferenceCommits(Engine& engine, PreferenceStore& store);

}  // namespace bd::engine
