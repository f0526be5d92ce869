#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/core/StepClock.h"
#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/BackendModule.h"
#include "engine/platform/ComposeCache.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/DeviceId.h"
#include "engine/platform/PreferenceCommits.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/WebViewDesktop.h"
#include "engine/platform/Log.h"
#include "engine/platform/Resources.h"
#include "engine/platform/SessionBus.h"
#include "engine/render/NullFrontEnd.h"
#include "engine/render/RenderFrontEnd.h"
#include "engine/http/HttpClient.h"
#include "engine/http/TransportPolicy.h"
#include "engine/ui/EventSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/audio/AudioSystem.h"
#include "app/ProgressLines.h"
#include "app/ScreenshotSeries.h"
#include "game/GameReplay.h"
#include "game/InputLog.h"
#include "game/KnifeBot.h"
#include "game/PracticeSession.h"
#include "GameServer.h"
#include "engine/audio/LazyAudioBackend.h"
#include "bridge/DesktopNative.h"
#include "competition/CompetitionBot.h"
#include "bridge/INativePlatform.h"
#include "net/ConstantsTool.h"
#include "scenes/SceneRegistry.h"
#include "util/GameLog.h"
#include "util/GameTool.h"

namespace bd {

using namespace engine;

namespace {
// One line of the run's terminal output (progress lines or JSON lines) on standard output.
void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
}  // namespace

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
  // The full log goes to log.txt; the terminal shows it only when asked.
  Log::SetEcho(opts_.verbose);
  const std::string logPath = DataDir::File("log.txt");
  if (!Log::OpenFile(logPath)) std::cerr << "bladeduel: cannot write the log " << logPath << "\n";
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

  eventsSubscription_ = AppEvents::Subscribe([json = opts_.json](const nlohmann::ordered_json& e) {
    std::optional<std::string> line = json ? std::optional<std::string>(e.dump()) : ProgressLines::For(e);
    if (line) PrintLine(*line);
  });
  if (!opts_.json) PrintLine("Bladeduel: data in " + dir + ", full log in " + logPath);
  // The window opens before the embedded server starts its threads: SDL's set-up changes the
  // environment for a moment, and libX11 reads the Compose table a character at a time, which
  // in a process of one thread goes without a lock per character. An address given on the
  // command line is checked first, so a refused one opens no window.
  const bool embedded = opts_.server.empty();
  if (!embedded && !ConnectServers()) return false;
  frontEnd_ = MakeFrontEnd();
  if (!frontEnd_) return false;
  if (embedded && !ConnectServers()) return false;
  engine_ = std::make_unique<Engine>();
  if (!opts_.shotsDir.empty()) {
    shots_ = std::make_shared<ScreenshotSeries>(opts_.shotsDir, *frontEnd_);
    engine_->AddSystem(shots_);
  }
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
  HttpClient& http = InstallHttp(*engine_);
  if (const std::string& ca = ConstantsTool::CaFile(); !ca.empty()) {
    std::string error;
    if (!http.AddCaFile(ca, error)) {
      std::cerr << "bladeduel: " << error << "\n";
      return false;
    }
  }
  // The desktop stands in for the phone's native side (location, card payments, mail).
  INativePlatform::Install(std::make_shared<DesktopNative>(opts_.location));
  // Pages and mail open in the desktop's browser only with a window; headless runs log them.
  UrlOpener::SetSystemOpen(!opts_.headless);
  if (opts_.bot) WebViewDesktop::SetAutoChoice("Pay");
  // Headless and muted runs stay silent. A window opens the sound device at the first sound it
  // has to make heard: a run whose sound is turned off never opens it.
  if (opts_.mute || opts_.headless) InstallAudio(*engine_);
  else InstallAudio(*engine_, std::make_unique<LazyAudioBackend>([this] { return OpenSound(); }));
  // Started straight in the game scene: practice games (see --seed, --games).
  if (opts_.scene == "GameScene")
    PracticeSession::Install(*engine_, {opts_.seed, opts_.games, opts_.bot ? 0.0f : 2.5f})->PrepareClient(*engine_);
  if (opts_.bot) {
    KnifeBot::Settings bot;
    bot.skill = opts_.botSkill;
    bot.seed = opts_.botSeed;
    if (opts_.botPlan != "honest") {
      bot.holdSeconds = opts_.botPlan == "late-quit" ? 80.0f : 0.0f;
      bot.throwIntoKnives = true;
    }
    KnifeBot::Install(*engine_, bot);
  }
  // The bot through the whole competition, from the start-up to the last settlement.
  if (opts_.bot && opts_.scene == "LoadingScene") {
    CompetitionBot::Settings bot;
    bot.matches = opts_.matches;
    bot.room = opts_.room;
    // A longer pause between presses (game seconds) lets screenshots catch every screen.
    if (const char* pause = std::getenv("BLADEDUEL_BOT_PAUSE")) bot.pressPause = std::max(0.1f, std::strtof(pause, nullptr));
    bot.tour = opts_.botTour;
    if (opts_.practice) bot.practiceGames = std::max(1, opts_.games);
    if (shots_) bot.beforePress = [shots = shots_](const std::string& what) { shots->Take(what); };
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
    // A desktop install plays against its own test server, whose checkout page (saying so
    // plainly) stands in for a payment provider. A standalone server keeps it off.
    // It serves this one player: 16 workers (as many connections as one address may hold)
    // instead of a public server's 64, each with a stack and a malloc arena of its own.
    // Its replay workers start with its first game's end, not with the client: one player
    // seldom needs more than one, and none before the first frame.
    so.configOverrides = {{"payments", {{"sandbox_checkout", true}}},
                          {"server", {{"threads", 16}}},
                          {"replay", {{"start_workers", 0}}}};
    // Only the port now: the database and the threads start after the first frame (Loop), and
    // the first requests wait in the port's backlog until then.
    if (!server_->Bind(so)) {
      std::cerr << "bladeduel: cannot start the embedded server: " << server_->LastError() << "\n";
      return false;
    }
    api = server_->ApiBaseUrl();
    if (analytics.empty()) analytics = server_->AnalyticsBaseUrl();
    GameLog::Log(">>>>> embedded server at " + api);
    if (!opts_.json) PrintLine("Game server (embedded): " + api);
  }
  ConstantsTool::SetServerURL(api);
  if (!analytics.empty()) ConstantsTool::SetGeneralBaseUrl(analytics);
  if (!opts_.caFile.empty()) ConstantsTool::SetCaFile(opts_.caFile);
  // Addresses from the settings file or the environment follow the same rule as the options.
  for (const std::string& address : {ConstantsTool::ServerURL(), ConstantsTool::GeneralBaseUrl()}) {
    if (std::string refusal = TransportPolicy::PlainHttpRefusal(address); !refusal.empty()) {
      std::cerr << "bladeduel: server address " << address << ": " << refusal << "\n";
      return false;
    }
  }
  return true;
}

// The embedded server's database and threads, once the loading screen is up. A failure ends the
// run as a failed start always did, with the reason on the terminal and in the log.
bool App::ServeEmbeddedServer() {
  if (!server_ || server_->IsRunning()) return true;
  if (server_->Serve()) return true;
  std::cerr << "bladeduel: cannot start the embedded server: " << server_->LastError() << "\n";
  GameLog::Error(">>>>> the embedded server did not start: " + server_->LastError());
  return false;
}

// A window unless headless; headless draws offscreen only when a screenshot is wanted.
// The SDL back ends are loaded only here, when a run needs them.
std::unique_ptr<FrontEnd> App::MakeFrontEnd() {
  std::string error;
  if (!opts_.headless) {
    // Later starts read the parsed Compose table from the data folder instead of parsing it.
    ComposeCache composeCache(DataDir::Path());
    // Without a session bus, SDL's D-Bus set-up would launch a private bus nobody else uses.
    SessionBus::NoAutolaunch noPrivateBus;
    const SdlBackends* sdl = BackendModule::Sdl(&error);
    auto window = sdl ? sdl->createWindow("Bladeduel", opts_.width, opts_.height, &error) : nullptr;
    if (!window) std::cerr << "bladeduel: cannot open a window (" << error << "); run with --headless\n";
    return window;
  }
  if (!opts_.screenshot.empty() || !opts_.shotsDir.empty()) {
    SessionBus::NoAutolaunch noPrivateBus;
    const SdlBackends* sdl = BackendModule::Sdl(&error);
    auto offscreen = sdl ? sdl->createOffscreen(opts_.width, opts_.height, &error) : nullptr;
    if (!offscreen) std::cerr << "bladeduel: cannot draw offscreen for the screenshot (" << error << ")\n";
    return offscreen;
  }
  return std::make_unique<NullFrontEnd>(opts_.width, opts_.height);
}

// A window shown early is handed to SDL now: as when it opened, with the Compose cache and
// without a private session bus.
bool App::FinishWindow() {
  if (opts_.headless) return true;
  std::string error;
  {
    ComposeCache composeCache(DataDir::Path());
    SessionBus::NoAutolaunch noPrivateBus;
    if (frontEnd_->FirstFrameShown(&error)) return true;
  }
  std::cerr << "bladeduel: cannot open a window (" << error << "); run with --headless\n";
  GameLog::Error(">>>>> the window was lost after the first frame: " + error);
  return false;
}

// The sound device; null (the silent back end) when there is none or the module is missing.
std::unique_ptr<AudioBackend> App::OpenSound() {
  std::string error;
  const SdlBackends* sdl = BackendModule::Sdl(&error);
  if (!sdl) {
    GameLog::Error("no sound: " + error);
    return nullptr;
  }
  return sdl->openAudio(32);
}

void App::Loop() {
  using clock = std::chrono::steady_clock;
  const float step = Time::kGameStep;
  // Runs that talk to a server follow real time; practice games alone run as fast as they can.
  bool practice = opts_.scene == "GameScene";
  bool paced = frontEnd_->Interactive() || opts_.paced || !practice;
  // Headless without a screenshot nobody sees a frame, so none is built.
  bool draws = frontEnd_->Interactive() || !opts_.screenshot.empty() || !opts_.shotsDir.empty();
  // The game advances in whole steps of game time in every mode; a faster clock (--time-scale)
  // only runs more steps per real second, and network time-outs stay real.
  StepClock steps(opts_.timeScale, step);
  const auto frameLength = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
  auto last = clock::now();
  bool firstFrame = true;
  for (int frame = 0;; ++frame) {
    if (opts_.frames > 0 && frame >= opts_.frames) break;
    if (opts_.seconds > 0 && Time::time() >= opts_.seconds) break;
    if (engine_->QuitRequested()) break;
    if (!frontEnd_->PumpEvents()) {
      if (frontEnd_->Lost()) engine_->Quit(1);
      break;
    }
    int due = 1;
    float realPerStep = step / steps.timeScale();
    // The first frame (the loading screen) is shown at once, not a frame length after the
    // start: its step is the one the clock starts with, and pacing follows from there.
    if (paced && frame > 0) {
      // Replies that come in meanwhile are read at once, for the next frame to hand over.
      if (auto* http = HttpClient::Find()) http->SleepUntil(last + frameLength);
      else std::this_thread::sleep_until(last + frameLength);
      auto now = clock::now();
      due = steps.Advance(std::chrono::duration<double>(now - last).count());
      realPerStep = steps.realPerStep();
      last = now;
    }
    for (int i = 0; i < due && !engine_->QuitRequested(); ++i) engine_->StepFixed(step, realPerStep);
    if (draws) frontEnd_->Present();
    if (firstFrame && Time::frameCount() > 0) {
      firstFrame = false;
      AppEvents::Emit("first_frame", {{"frame", Time::frameCount()}});
      // The window's remaining set-up (SDL's video) runs before the server's threads exist.
      if (!FinishWindow() || !ServeEmbeddedServer()) engine_->Quit(1);
    }
  }
  if (!opts_.screenshot.empty() && !frontEnd_->WriteScreenshot(opts_.screenshot))
    GameLog::Error("screenshot not written: " + opts_.screenshot);
}

// The game of a file (a "game_end" JSON line, or any object with "seed" and "input_log"),
// replayed with nothing else running: the result as one JSON line.
int App::RunReplay() {
  std::ifstream in(opts_.replay);
  std::stringstream text;
  text << in.rdbuf();
  std::string body = text.str();
  nlohmann::json game = nlohmann::json::parse(body, nullptr, false);
  if (game.is_discarded() || !game.is_object()) {
    // The first line holding a game is enough (a whole --json transcript works too).
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object() && j.contains("input_log")) {
        game = j;
        break;
      }
    }
  }
  if (!game.is_object() || !game.contains("seed") || !game["seed"].is_number_integer() || !game.contains("input_log") ||
      !game["input_log"].is_string()) {
    std::cerr << "bladeduel: " << opts_.replay << " holds no game (a JSON object with seed and input_log)\n";
    return 2;
  }
  InputLogDecoding decoded = DecodeInputLog(game["input_log"].get<std::string>());
  GameReplayResult result;
  if (decoded.log) result = ReplayGame(game["seed"].get<int>(), *decoded.log);
  else result.error = decoded.error;
  std::cout << result.ToJson().dump() << std::endl;
  return result.ok ? 0 : 3;
}

int App::Run() {
  if (!opts_.replay.empty()) return RunReplay();
  if (!Init()) return 1;
  Loop();
  return engine_->ExitCode();
}

}  // namespace bd
