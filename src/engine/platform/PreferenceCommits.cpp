/*
 * Batches a store's writes by frame: held while it runs, committed in EndFrame.
 */
#include "engine/platform/PreferenceCommits.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/platform/PreferenceStore.h"

namespace bd::engine {

void PreferenceCommitSystem::EndFrame() { store_.CommitHeld(); }

void InstallPreferenceCommits(Engine& engine, PreferenceStore& store) {
  // A repeated call changes nothing, even with another store.
  if (engine.FindSystem<PreferenceCommitSystem>()) return;
  store.HoldWrites(true);
  engine.AddSystem(std::make_shared<PreferenceCommitSystem>(store));
}

}  // namespace bd::engine
