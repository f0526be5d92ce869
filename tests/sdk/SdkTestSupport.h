/*
 * Gives tests recorders that take the place of the SDK services, the native platform and the log,
 * plus small helpers for files and temporary folders. The service recorders append a text line per
 * call to a CallLog; handing one log to several of them puts their calls in a single sequence
 * whose order can be checked. SdkEnvironment supplies the state around them: it clears the
 * process-wide slots, points the stores at a fresh folder and only then creates the engine.
 * Teardown runs the other way, so the engine goes before the stores it may use.
 */
#pragma once
// Shared fixtures of the SDK, bridge, localization and analytics tests (header only: each test
// folder is its own binary).
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/INativePlatform.h"
#include "bridge/iOSLocationManager.h"
#include "bridge/iOSToolManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Resources.h"
#include "engine/platform/SecureStorage.h"
#include "net/APIManager.h"
#include "net/ConstantsTool.h"
#include "sdk/FireBaseTool.h"
#include "sdk/GameDeviceInfo.h"
#include "sdk/IAdvertisingIdService.h"
#include "sdk/IAnalyticsService.h"
#include "sdk/IAttributionService.h"
#include "sdk/ICrashReporter.h"
#include "sdk/SDKManagers.h"
#include "sdk/SdkServices.h"

namespace bd::test {

namespace fs = std::filesystem;

inline std::string ReadAll(const std::string& path) {
  // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
  // string, so a caller cannot tell it from an empty file.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Expects one complete JSON value per line and skips empty lines. ordered_json keeps the keys in
// file order, so a test can also check how a record was laid out. A malformed line makes parse
// throw.
inline std::vector<nlohmann::ordered_json> ReadJsonLines(const std::string& path) {
  std::vector<nlohmann::ordered_json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::ordered_json::parse(line));
  return out;
}

// Owns a folder on disk for its lifetime. Copying is deleted because a copy's destructor would
// remove the folder while the first object still uses it.
struct TempDir {
  fs::path path;
  TempDir() {
    static std::atomic<int> n{0};
    // The process id separates test binaries running at the same time, and the counter separates
    // folders within one process, for example bd_sdk_812_0 and then bd_sdk_812_1.
    path = fs::temp_directory_path() / ("bd_sdk_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::create_directories(path);
  }
  ~TempDir() {
    // The error_code overload reports a failed removal through ec instead of throwing, which would
    // end the program from inside a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& n) const { return (path / n).string(); }
};

// Every log line written while it lives.
struct LogCapture {
  struct Line {
    engine::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines;
  int id;
  LogCapture() {
    // The sink captures this object's address, so the capture must stay where it was built until
    // the destructor removes the sink. The text is copied into a string because a view does not
    // own its characters.
    id = engine::Log::AddSink([this](engine::LogLevel l, std::string_view t) { lines.push_back({l, std::string(t)}); });
  }
  ~LogCapture() { engine::Log::RemoveSink(id); }
  // Matches a whole line exactly; Contains accepts a fragment.
  bool Has(const std::string& text) const {
    for (auto& l : lines)
      if (l.text == text) return true;
    return false;
  }
  bool Contains(const std::string& part) const {
    for (auto& l : lines)
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& text) const {
    int c = 0;
    // The comparison adds 1 for an equal line and 0 otherwise.
    for (auto& l : lines) c += l.text == text;
    return c;
  }
};

// One shared record of calls, so a test can check the order across services.
using CallLog = std::shared_ptr<std::vector<std::string>>;

struct RecordingAnalytics : IAnalyticsService {
  struct Event {
    std::string name, parameter, value;
  };
  // Set this before the check runs, since CheckAndFixDependencies hands over the value it holds at
  // that moment.
  std::string answer = kAvailable;
  std::vector<Event> events;
  int defaultAppFetches = 0;
  CallLog calls;
  explicit RecordingAnalytics(CallLog c = std::make_shared<std::vector<std::string>>()) : calls(std::move(c)) {}
  // Calls done before returning, so whatever the callback records lands in the log straight after
  // "analytics.check".
  void CheckAndFixDependencies(std::function<void(const std::string&)> done) override {
    calls->push_back("analytics.check");
    done(answer);
  }
  // Counted apart and not written to calls, so the shared order does not show these fetches.
  void FetchDefaultApp() override { ++defaultAppFetches; }
  void LogEvent(const std::string& n, const std::string& p, const std::string& v) override {
    calls->push_back("analytics.event:" + n);
    // The shared log gets only the event name; the parameter and value have to be read from here.
    events.push_back({n, p, v});
  }
};

struct RecordingAttribution : IAttributionService {
  CallLog calls;
  std::string id;
  explicit RecordingAttribution(CallLog c = std::make_shared<std::vector<std::string>>()) : calls(std::move(c)) {}
  void SetAppsFlyerKey(const std::string& k) override { calls->push_back("attribution.key:" + k); }
  void SetAppID(const std::string& a) override { calls->push_back("attribution.app:" + a); }
  void InitSDK(const std::string& k, const std::string& o) override {
    // Joins both arguments with colons: "k1" and "a1" give "attribution.init:k1:a1".
    calls->push_back("attribution.init:" + k + ":" + o);
  }
  void SetIsDebug(bool on) override { calls->push_back(std::string("attribution.debug:") + (on ? "on" : "off")); }
  std::string GetAppsFlyerId() override { return id; }
};

struct RecordingCrash : ICrashReporter {
  struct Report {
    std::string message, detail;
  };
  CallLog calls;
  std::vector<Report> reports;
  explicit RecordingCrash(CallLog c = std::make_shared<std::vector<std::string>>()) : calls(std::move(c)) {}
  void SetDebugMode(bool on) override { calls->push_back(std::string("crash.debug:") + (on ? "on" : "off")); }
  void Init(const std::string& a) override { calls->push_back("crash.init:" + a); }
  void EnableExceptionHandler() override { calls->push_back("crash.handler"); }
  // Goes into reports only, so handled errors do not appear in the shared call order.
  void ReportHandledError(const std::string& m, const std::string& d) override { reports.push_back({m, d}); }
};

struct RecordingAdvertising : IAdvertisingIdService {
  CallLog calls;
  Callback pending;
  explicit RecordingAdvertising(CallLog c = std::make_shared<std::vector<std::string>>()) : calls(std::move(c)) {}
  bool RequestAdvertisingIdentifierAsync(Callback cb) override {
    calls->push_back("advertising.request");
    // The callback is kept rather than run, which lets a test choose when the identifier arrives,
    // or leave it unanswered. A second request replaces the callback of the first.
    pending = std::move(cb);
    return true;
  }
};

// A native side that records what the bridge hands it.
struct RecordingNative : INativePlatform {
  // Only the commands are recorded. The getters and the two yes/no queries return fixed answers
  // and leave no trace here.
  std::vector<std::pair<std::string, std::string>> calls;  // function, argument
  void SetupLocation(const std::string& j) override { calls.emplace_back("SetupLocation", j); }
  void GetLocation() override { calls.emplace_back("GetLocation", ""); }
  void StartUpdateLocation() override { calls.emplace_back("StartUpdateLocation", ""); }
  void StopUpdateLocation() override { calls.emplace_back("StopUpdateLocation", ""); }
  std::string GetUpdateLocation() override { return "update"; }
  std::string GetLanguage() override { return "en-GB"; }
  std::string GetUDID() override { return "udid-1"; }
  std::string GetTimeZone() override { return "Europe/London"; }
  std::string GetDeviceInfo() override { return "{}"; }
  bool IsFullScreen() override { return true; }
  // Compares text, not version order: "13.0" is available, while "12.0" and "13" are not.
  bool IsSystemAvailable(const std::string& v) override { return v == "13.0"; }
  void ContactUS(const std::string& j) override { calls.emplace_back("ContactUS", j); }
  void PaypalPay(const std::string& j) override { calls.emplace_back("PaypalPay", j); }
};

// A data folder, a preference store, secure storage and an engine, with every process-wide
// slot of the SDK layer and the bridge back at its start value.
struct SdkEnvironment {
  // Declared first so that it is destroyed last: members go in reverse order, and the folder must
  // outlive the stores whose files are in it.
  TempDir dir;
  std::unique_ptr<engine::PreferenceStore> prefs;
  std::unique_ptr<engine::SecureStorage> secure;
  std::unique_ptr<engine::Engine> engine;

  // The order matters: leftovers of an earlier test go first, then the folder and both stores are
  // made current, and the engine is built last so that it starts with them in place.
  SdkEnvironment() {
    ResetProcessState();
    engine::DataDir::Use(dir.path.string());
    prefs = std::make_unique<engine::PreferenceStore>(dir.File("prefs.db"));
    secure = std::make_unique<engine::SecureStorage>(dir.File("prefs.db"), dir.File("secure.key"));
    engine::PreferenceStore::SetCurrent(prefs.get());
    engine::SecureStorage::SetCurrent(secure.get());
    engine = std::make_unique<engine::Engine>();
  }
  ~SdkEnvironment() {
    // The engine goes while the stores are still current. The two slots are cleared before the
    // members are destroyed, so neither is left pointing at a freed store.
    engine.reset();
    ResetProcessState();
    engine::SecureStorage::SetCurrent(nullptr);
    engine::PreferenceStore::SetCurrent(nullptr);
  }
  SdkEnvironment(const SdkEnvironment&) = delete;
  SdkEnvironment& operator=(const SdkEnvironment&) = delete;

  static void ResetProcessState() {
    SdkServices::Reset();
    SDKManagers::ResetStatics();
    iOSLocationManager::ResetStatics();
    iOSToolManager::ResetStatics();
    INativePlatform::Install(nullptr);
    FireBaseTool::isAvailable = false;
    GameDeviceInfo::ResetIdentifier();
    APIManager::ResetHooks();
  }

  // Steps whole frames of 1/60 s until `seconds` of game time have passed.
  void Run(float seconds) {
    // Adding a half rounds to the nearest frame, so a product slightly under a whole number does
    // not lose one. 0.1 s gives 6.5, cut to 6 frames; anything shorter than half a frame steps
    // none.
    int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) engine->Step(1.0f / 60.0f);
  }
  void Frame() { engine->Step(1.0f / 60.0f); }
  // Dereferences without a check, so a scene has to be active when this is called.
  engine::Scene& Active() { return *engine->Scenes().ActiveScene(); }
};

}  // namespace bd::test
