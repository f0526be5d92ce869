#pragma once
// Shared set-up of the panel tests: an engine with temporary stores, a canvas with a panel
// manager (SDK start-up replaced by a counter), and frame stepping by seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "scenes/CommonPanelBuilder.h"
#include "ui/LayerBase.h"
#include "ui/UIManager.h"
#include "ui/PanelKit.h"
#include "support/FreshDir.h"

namespace bd::test {

struct UiTempStores {
  std::filesystem::path dir;
  std::unique_ptr<engine::PreferenceStore> prefs;
  std::unique_ptr<engine::SecureStorage> secure;
  UiTempStores() {
    dir = FreshDir("bd_ui_");
    prefs = std::make_unique<engine::PreferenceStore>((dir / "prefs.db").string());
    secure = std::make_unique<engine::SecureStorage>((dir / "prefs.db").string(), (dir / "secure.key").string());
    engine::PreferenceStore::SetCurrent(prefs.get());
    engine::SecureStorage::SetCurrent(secure.get());
  }
  ~UiTempStores() {
    engine::SecureStorage::SetCurrent(nullptr);
    engine::PreferenceStore::SetCurrent(nullptr);
    secure.reset();
    prefs.reset();
    std::filesystem::remove_all(dir);
  }
};

// A component that runs a function once, inside a frame (as a tap would).
struct RunInUpdate : engine::Component {
  std::function<void()> fn;
  void Update() override {
    if (auto f = std::move(fn)) f();
    fn = nullptr;
  }
};

class UiFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Screen::SetSize(540, 960);
    UIManager::SetSdkInit([this] { ++sdkInits; });
    root = CommonPanelBuilder::NewUIRoot(Scene());
  }
  void TearDown() override {
    UIManager::SetSdkInit(nullptr);
    engine::Log::SetEcho(true);
  }

  engine::Scene& Scene() { return *eng.Scenes().ActiveScene(); }
  UIManager& Manager() { return *root.manager; }

  // Steps whole frames covering `seconds` of game time.
  void Run(float seconds) {
    int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) Frame();
  }
  void Frame() {
    script.Pump(engine::Time::unscaledTime() + kFrame);
    eng.Step(kFrame);
  }
  // The first frame: the manager starts and registers its panels.
  void Start() { Frame(); }

  // Runs `fn` inside the next frame's updates.
  void InFrame(std::function<void()> fn) {
    Scene().CreateObject("runner")->AddComponent<RunInUpdate>()->fn = std::move(fn);
    Frame();
  }

  UiTempStores stores;
  engine::Engine eng;
  engine::ScriptedInput script;
  CommonPanelBuilder::UIRoot root;
  int sdkInits = 0;
};

}  // namespace bd::test
