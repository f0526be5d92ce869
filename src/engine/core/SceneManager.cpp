/*
 * Swaps the active scene for one made by a registered builder, while a second scene keeps the
 * objects that outlive loads. A plain load asked for between BeginFrame and EndFrame is only
 * noted, and EndFrame carries it out; an asynchronous one is counted down there, frame by frame.
 */
#include "engine/core/SceneManager.h"

#include "engine/platform/Log.h"

namespace bd::engine {

namespace {
constexpr int kAsyncLoadFrames = 5;  // frames an asynchronous load spreads its progress over
}

SceneManager::SceneManager()
    : active_(std::make_unique<Scene>("")), persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {}

SceneManager::~SceneManager() { UnloadAll(); }

void SceneManager::UnloadAll() {
  if (active_) active_->DestroyAll();
  if (persistent_) persistent_->DestroyAll();
}

void SceneManager::Register(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

bool SceneManager::LoadScene(const std::string& name) {
  if (!IsRegistered(name)) {
    Log::Write(LogLevel::Error, "scene not registered: " + name);
    return false;
  }
  if (inFrame_) pendingLoad_ = name;
  else LoadNow(name);
  return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  if (!IsRegistered(name)) {
    Log::Write(LogLevel::Error, "scene not registered: " + name);
    op->isDone = true;
    return op;
  }
  pendingAsync_ = op;
  pendingLoad_.clear();
  asyncFrames_ = 0;
  asyncName_ = name;
  return op;
}

void SceneManager::DontDestroyOnLoad(GameObject* root) {
  if (!root || root->scene() == persistent_.get()) return;
  root->scene()->MoveRootTo(root, *persistent_);
}

// Objects that survive loads (the process-wide managers) run first in every phase.
void SceneManager::BeginFrame() { inFrame_ = true; }

void SceneManager::EndFrame() {
  inFrame_ = false;
  if (pendingAsync_) {
    auto op = pendingAsync_;
    // Counts 1 to 4 report 0.18, 0.36, 0.54 and 0.72; the fifth call does the whole load at once.
    if (++asyncFrames_ < kAsyncLoadFrames) {
      op->progress = 0.9f * static_cast<float>(asyncFrames_) / kAsyncLoadFrames;
    } else {
      // Let go before loading, so that a builder or callback can ask for another asynchronous load
      // without losing it here.
      pendingAsync_.reset();
      LoadNow(asyncName_);
      op->progress = 1;
      op->isDone = true;
      if (op->completed) op->completed();
    }
  }
  if (!pendingLoad_.empty()) {
    std::string name = std::move(pendingLoad_);
    pendingLoad_.clear();
    LoadNow(name);
  }
}

void SceneManager::LoadNow(const std::string& name) {
  active_->DestroyAll();
  active_ = std::make_unique<Scene>(name);
  {
    // Closes before the listeners run, so by then the waiting Awake calls have been made.
    Scene::AwakeScope scope(*active_);
    builders_[name](*active_);
  }
  // Walks a copy, as a listener may add another.
  for (auto& fn : std::vector(loadedListeners_)) fn(name);
}

}  // namespace bd::engine
