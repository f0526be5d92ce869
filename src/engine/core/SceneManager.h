#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace bd::engine {

// Progress of an asynchronous scene load.
struct AsyncOperation {
  float progress = 0;  // 0 .. 1
  bool isDone = false;
  std::function<void()> completed;
};

// Scenes registered by name with a builder; one active scene plus the scene of objects that
// survive loads.
class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;

  SceneManager();
  ~SceneManager();

  void Register(const std::string& name, Builder builder);
  bool IsRegistered(const std::string& name) const { return builders_.count(name) > 0; }

  // Loads at the end of the current frame (at once when no frame is running).
  bool LoadScene(const std::string& name);
  // Builds the scene over a few frames; progress reaches 1 when it is active.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);

  Scene* ActiveScene() const { return active_.get(); }
  Scene& PersistentScene() { return *persistent_; }
  void DontDestroyOnLoad(GameObject* root);

  // Every live scene (persistent, then active); a fixed pair, so a frame asks without allocating.
  std::array<Scene*, 2> Scenes() const { return {persistent_.get(), active_.get()}; }

  // Called by the engine loop.
  void BeginFrame();
  void EndFrame();
  void UnloadAll();

  // Observers of each completed load (name of the new scene).
  void OnSceneLoaded(std::function<void(const std::string&)> fn) { loadedListeners_.push_back(std::move(fn)); }

 private:
  void LoadNow(const std::string& name);

  std::map<std::string, Builder> builders_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::string pendingLoad_;
  std::shared_ptr<AsyncOperation> pendingAsync_;
  std::string asyncName_;
  int asyncFrames_ = 0;
  bool inFrame_ = false;
  std::vector<std::function<void(const std::string&)>> loadedListeners_;
};

}  // namespace bd::engine
