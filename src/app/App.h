#pragma once
#include <memory>

#include "app/AppOptions.h"
#include "engine/core/Engine.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/FrontEnd.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"

namespace bd::server {
class GameServer;
}

namespace bd {

class ScreenshotSeries;

// The client process: data folder, stores, engine, scenes and the frame loop.
class App {
 public:
  explicit App(AppOptions options);
  ~App();
  // Runs until quit, the frame or time limit, or the window closes; returns the exit status.
  int Run();

 private:
  bool Init();
  std::unique_ptr<engine::FrontEnd> MakeFrontEnd();
  std::unique_ptr<engine::AudioBackend> OpenSound();
  bool ConnectServers();
  bool ServeEmbeddedServer();
  bool FinishWindow();
  int RunReplay();
  void Loop();

  AppOptions opts_;
  std::unique_ptr<engine::PreferenceStore> prefs_;
  std::unique_ptr<engine::SecureStorage> secure_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::FrontEnd> frontEnd_;
  std::unique_ptr<server::GameServer> server_;
  std::shared_ptr<ScreenshotSeries> shots_;
  int eventsSubscription_ = 0;
};

}  // namespace bd
