#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Log.h"
#include "engine/platform/Resources.h"
#include "scenes/SceneRegistry.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

App::App(AppOptions options) : opts_(std::move(options)) {}

App::~App() {
  if (eventsSubscription_) AppEvents::Unsubscribe(eventsSubscription_);
  engine_.reset();
  frontEnd_.reset();
  SecureStorage::SetCurrent(nullptr);
  PreferenceStore::SetCurrent(nullptr);
  Log::CloseFile();
}

bool App::Init() {
  std::string dir = opts_.dataDir.empty() ? DataDir::Default() : opts_.dataDir;
  if (!DataDir::Use(dir)) {
    std::cerr << "bladeduel: cannot use data folder " << dir << "\n";
    return false;
  }
  Log::OpenFile(DataDir::File("log.txt"));
  if (!opts_.assetsDir.empty()) Resources::SetRoot(opts_.assetsDir);
  try {
    prefs_ = std::make_unique<PreferenceStore>(DataDir::File("prefs.db"));
    secure_ = std::make_unique<SecureStorage>(DataDir::File("prefs.db"), DataDir::File("secure.key"));
  } catch (const std::exception& e) {
    std::cerr << "bladeduel: " << e.what() << "\n";
    return false;
  }
  PreferenceStore::SetCurrent(prefs_.get());
  SecureStorage::SetCurrent(secure_.get());

  if (opts_.json) {
    eventsSubscription_ = AppEvents::Subscribe([](const nlohmann::ordered_json& e) {
      std::string line = e.dump();
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    });
  }
  engine_ = std::make_unique<Engine>();
  frontEnd_ = std::make_unique<FrontEnd>();
  engine_->Scenes().OnSceneLoaded([](const std::string& name) { AppEvents::Emit("scene", {{"name", name}}); });
  RegisterScenes(engine_->Scenes(), opts_);
  GameLog::Log(">>>>> bladeduel start, data folder " + dir);
  return engine_->Scenes().LoadScene(opts_.scene);
}

void App::Loop() {
  using clock = std::chrono::steady_clock;
  constexpr float kHeadlessStep = 1.0f / 60.0f;
  bool paced = frontEnd_->Interactive() || opts_.paced;
  auto last = clock::now();
  for (int frame = 0;; ++frame) {
    if (opts_.frames > 0 && frame >= opts_.frames) break;
    if (opts_.seconds > 0 && Time::time() >= opts_.seconds) break;
    if (engine_->QuitRequested()) break;
    if (!frontEnd_->PumpEvents()) break;
    float dt = kHeadlessStep;
    if (paced) {
      auto frameLength = std::chrono::duration<double>(1.0 / std::max(1, Time::targetFrameRate()));
      auto next = last + std::chrono::duration_cast<clock::duration>(frameLength);
      std::this_thread::sleep_until(next);
      auto now = clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    engine_->Step(dt);
    frontEnd_->Present();
  }
  if (!opts_.screenshot.empty() && !frontEnd_->WriteScreenshot(opts_.screenshot))
    GameLog::Error("screenshot not written: " + opts_.screenshot);
}

int App::Run() {
  if (!Init()) return 1;
  Time::SetTimeScale(opts_.timeScale);
  Loop();
  return engine_->ExitCode();
}

}  // namespace bd
