#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/DeviceId.h"
#include "engine/platform/PreferenceCommits.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/WebViewDesktop.h"
#include "engine/platform/Log.h"
#include "engine/platform/Resources.h"
#include "engine/render/NullFrontEnd.h"
#include "engine/render/RenderFrontEnd.h"
#include "engine/render/SdlOffscreenFrontEnd.h"
#include "engine/render/SdlPictureIO.h"
#include "engine/render/SdlWindowFrontEnd.h"
#include "engine/http/HttpClient.h"
#include "engine/ui/EventSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "game/KnifeBot.h"
#include "game/PracticeSession.h"
#include "GameServer.h"
#include "bridge/DesktopNative.h"
#include "competition/CompetitionBot.h"
#include "bridge/INativePlatform.h"
#include "net/ConstantsTool.h"
#include "scenes/SceneRegistry.h"
#include "util/GameLog.h"
#include "util/GameTool.h"

namespace bd {

using namespace engine;

App::App(AppOptions options) : opts_(std::move(options)) {}

App::~App() {
  if (eventsSubscription_) AppEvents::Unsubscribe(eventsSubscription_);
  engine_.reset();
  if (server_) server_->Stop();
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
  // Each data folder is one device to the game server.
  const std::string udid = DeviceId::Get();
  GameTool::SetUDIDSource([udid] { return udid; });

  if (opts_.json) {
    eventsSubscription_ = AppEvents::Subscribe([](const nlohmann::ordered_json& e) {
      std::string line = e.dump();
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    });
  }
  if (!ConnectServers()) return false;
  engine_ = std::make_unique<Engine>();
  frontEnd_ = MakeFrontEnd();
  if (!frontEnd_) return false;
  engine_->AddSystem(std::make_shared<EventSystem>());
  engine_->Scenes().OnSceneLoaded([](const std::string& name) { AppEvents::Emit("scene", {{"name", name}}); });
  // The last scene's textures go once the new one has drawn, not when they age out.
  if (auto* drawn = dynamic_cast<RenderFrontEnd*>(frontEnd_.get()))
    engine_->Scenes().OnSceneLoaded([drawn](const std::string&) { drawn->SceneChanged(); });
  RegisterScenes(engine_->Scenes(), opts_);
  GameLog::Log(">>>>> bladeduel start, data folder " + dir);
  InstallPhysics(*engine_);
  // A frame's preference writes go to disk as one transaction at its end.
  InstallPreferenceCommits(*engine_, *prefs_);
  InstallHttp(*engine_);
  // The desktop stands in for the phone's native side (location, card payments, mail).
  INativePlatform::Install(std::make_shared<DesktopNative>(opts_.location));
  // Pages and mail open in the desktop's browser only with a window; headless runs log them.
  UrlOpener::SetSystemOpen(!opts_.headless);
  if (opts_.bot) WebViewDesktop::SetAutoChoice("Pay");
  // Headless runs stay silent; without a sound device the silent back end is used too.
  InstallAudio(*engine_, opts_.mute || opts_.headless ? nullptr : SdlAudioBackend::Open());
  // Started straight in the game scene: practice games (see --seed, --games).
  if (opts_.scene == "GameScene")
    PracticeSession::Install(*engine_, {opts_.seed, opts_.games, opts_.bot ? 0.0f : 2.5f})->PrepareClient(*engine_);
  if (opts_.bot) KnifeBot::Install(*engine_, {opts_.botSkill});
  // The bot through the whole competition, from the start-up to the last settlement.
  if (opts_.bot && opts_.scene == "LoadingScene") {
    CompetitionBot::Settings bot;
    bot.matches = opts_.matches;
    bot.room = opts_.room;
    // A longer pause between presses (game seconds) lets screenshots catch every screen.
    if (const char* pause = std::getenv("BLADEDUEL_BOT_PAUSE")) bot.pressPause = std::max(0.1f, std::strtof(pause, nullptr));
    CompetitionBot::Install(*engine_, bot);
  }
  return engine_->Scenes().LoadScene(opts_.scene);
}

// Settings first, then the addresses: --server and --analytics, or the reference server started
// here on a free loopback port with its database in the data folder.
bool App::ConnectServers() {
  ConstantsTool::Load();
  ConstantsTool::ApplyEnvironment();
  std::string api = opts_.server, analytics = opts_.analytics;
  if (api.empty()) {
    server_ = std::make_unique<server::GameServer>();
    server::ServerOptions so;
    so.dbPath = DataDir::File("server.db");
    so.quiet = true;
    if (!server_->Start(so)) {
      std::cerr << "bladeduel: cannot start the embedded server: " << server_->LastError() << "\n";
      return false;
    }
    api = server_->ApiBaseUrl();
    if (analytics.empty()) analytics = server_->AnalyticsBaseUrl();
    GameLog::Log(">>>>> embedded server at " + api);
  }
  ConstantsTool::SetServerURL(api);
  if (!analytics.empty()) ConstantsTool::SetGeneralBaseUrl(analytics);
  return true;
}

// A window unless headless; headless draws offscreen only when a screenshot is wanted.
std::unique_ptr<FrontEnd> App::MakeFrontEnd() {
  SdlPictureIO::Install();
  std::string error;
  if (!opts_.headless) {
    auto window = SdlWindowFrontEnd::Create("Bladeduel", opts_.width, opts_.height, &error);
    if (!window) std::cerr << "bladeduel: cannot open a window (" << error << "); run with --headless\n";
    return window;
  }
  if (!opts_.screenshot.empty()) {
    auto offscreen = SdlOffscreenFrontEnd::Create(opts_.width, opts_.height, &error);
    if (!offscreen) std::cerr << "bladeduel: cannot draw offscreen for the screenshot (" << error << ")\n";
    return offscreen;
  }
  return std::make_unique<NullFrontEnd>(opts_.width, opts_.height);
}

void App::Loop() {
  using clock = std::chrono::steady_clock;
  constexpr float kHeadlessStep = 1.0f / 60.0f;
  // Runs that talk to a server follow real time; practice games alone run as fast as they can.
  bool practice = opts_.scene == "GameScene";
  bool paced = frontEnd_->Interactive() || opts_.paced || !practice;
  // Headless without a screenshot nobody sees a frame, so none is built.
  bool draws = frontEnd_->Interactive() || !opts_.screenshot.empty();
  auto last = clock::now();
  for (int frame = 0;; ++frame) {
    if (opts_.frames > 0 && frame >= opts_.frames) break;
    if (opts_.seconds > 0 && Time::time() >= opts_.seconds) break;
    if (engine_->QuitRequested()) break;
    if (!frontEnd_->PumpEvents()) break;
    float dt = kHeadlessStep;
    if (paced) {
      // A faster game clock (--time-scale) is run as more frames per real second, so each
      // frame still covers the same stretch of game time; network time-outs stay real.
      double rate = std::max(1, Time::targetFrameRate()) * std::max(1.0, static_cast<double>(Time::timeScale()));
      auto frameLength = std::chrono::duration<double>(1.0 / std::min(rate, 1000.0));
      auto next = last + std::chrono::duration_cast<clock::duration>(frameLength);
      // Replies that come in meanwhile are read at once, for the next frame to hand over.
      if (auto* http = HttpClient::Find()) http->SleepUntil(next);
      else std::this_thread::sleep_until(next);
      auto now = clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    engine_->Step(dt);
    if (draws) frontEnd_->Present();
    if (frame == 0) AppEvents::Emit("first_frame", {{"frame", Time::frameCount()}});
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
