#pragma once
// Shared set-up of the game-server client tests: temporary stores, an engine with the HTTP client,
// an in-process loopback server that records what it receives, and the manager on a scene object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "http/HttpLib.h"
#include "net/APIManager.h"
#include "net/ConstantsTool.h"
#include "support/FreshDir.h"

namespace bd::test {

using Json = nlohmann::ordered_json;

inline Json WireVectors() {
  std::ifstream in(std::string(BD_TEST_FIXTURES) + "/wire-vectors.json");
  return Json::parse(in);
}

struct TempStores {
  std::filesystem::path dir;
  std::unique_ptr<engine::PreferenceStore> prefs;
  std::unique_ptr<engine::SecureStorage> secure;
  TempStores() {
    dir = FreshDir("bd_net_");
    prefs = std::make_unique<engine::PreferenceStore>((dir / "prefs.db").string());
    secure = std::make_unique<engine::SecureStorage>((dir / "prefs.db").string(), (dir / "secure.key").string());
    engine::PreferenceStore::SetCurrent(prefs.get());
    engine::SecureStorage::SetCurrent(secure.get());
  }
  ~TempStores() {
    engine::SecureStorage::SetCurrent(nullptr);
    engine::PreferenceStore::SetCurrent(nullptr);
    secure.reset();
    prefs.reset();
    std::filesystem::remove_all(dir);
  }
};

// What the loopback server saw of one request.
struct Seen {
  std::string method, path, target, body;
  httplib::Headers headers;
  int remotePort = 0;
  bool HasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  Json BodyJson() const { return Json::parse(body, nullptr, false); }
};

// A loopback HTTP server on a free port. `reply` decides every answer (called on the server's
// thread, so tests keep it to plain data); the default answers {"code":0,"data":{}}.
class Loopback {
 public:
  using Reply = std::function<void(const Seen&, httplib::Response&)>;

  Loopback() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Seen s{req.method, req.path, req.target, req.body, req.headers, req.remote_port};
      Reply r;
      {
        std::lock_guard<std::mutex> lock(mu_);
        seen_.push_back(s);
        r = reply_;
      }
      if (r) r(s, res);
      else res.set_content(R"({"code":0,"data":{}})", "application/json");
    };
    server_.set_tcp_nodelay(true);
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Loopback() {
    server_.stop();
    thread_.join();
  }

  void SetReply(Reply r) {
    std::lock_guard<std::mutex> lock(mu_);
    reply_ = std::move(r);
  }
  // Answers every request with this JSON text (status 200).
  void ReplyWith(const std::string& body, int status = 200) {
    SetReply([body, status](const Seen&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
  }
  std::vector<Seen> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_.size();
  }
  void ClearSeen() {
    std::lock_guard<std::mutex> lock(mu_);
    seen_.clear();
  }
  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  std::vector<Seen> seen_;
  Reply reply_;
};

// Steps the engine (1/60 s frames, a short real pause between them) until `done` or a frame limit.
inline bool StepUntil(engine::Engine& eng, const std::function<bool()>& done, int maxFrames = 3000) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    eng.Step(1.0f / 60.0f);
    if (auto* http = engine::HttpClient::Find(); http && http->Pending() > 0) http->Wait(2);
  }
  return done();
}

// Captures the platform log while alive.
struct LogCapture {
  std::vector<std::string> lines;
  int id;
  LogCapture() {
    id = engine::Log::AddSink([this](engine::LogLevel, std::string_view t) { lines.emplace_back(t); });
  }
  ~LogCapture() { engine::Log::RemoveSink(id); }
  bool Contains(const std::string& part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

constexpr int64_t kTimestamp = 1767225600;
constexpr const char* kUdid = "d41d8cd98f00b204e9800998ecf8427e";

// Engine, HTTP client, stores, settings and a started APIManager talking to the loopback server.
class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vectors = WireVectors();
    engine::Log::SetEcho(false);
    ConstantsTool::Reset();
    Json settings = {{"auth_key", vectors["auth_key"]}, {"bundle_id", "com.bladeduel.game"},
                     {"server_url", server.Base()}};
    ConstantsTool::Apply(settings);
    APIManager::ResetHooks();
    auto& h = APIManager::hooks();
    h.timestamp = [this] { return now; };
    h.udid = [] { return std::string(kUdid); };
    h.deviceName = [] { return std::string("Linux PC"); };
    h.operatingSystem = [] { return std::string("Debian GNU/Linux 12"); };
    h.systemLanguage = [] { return std::string("English"); };
    h.connectionLost = [this] { ++connectionLost; };
    h.parseUpgradeData = [](const Json&) {};
    engine::InstallHttp(eng);
  }
  void TearDown() override {
    APIManager::ResetHooks();
    ConstantsTool::Reset();
    engine::Log::SetEcho(true);
  }

  // Creates the manager on its own object and runs its start.
  APIManager& Manager() {
    if (!manager) {
      auto* obj = eng.Scenes().ActiveScene()->CreateObject("APIManager");
      manager = obj->AddComponent<APIManager>();
      eng.Step(1.0f / 60.0f);
    }
    return *manager;
  }

  bool Run(const std::function<bool()>& done, int frames = 3000) { return StepUntil(eng, done, frames); }
  // Steps until the server saw `n` requests and the client has nothing in flight.
  bool RunUntilRequests(size_t n) {
    return Run([&] {
      auto* http = engine::HttpClient::Find();
      return server.Count() >= n && http && http->Pending() == 0;
    });
  }
  void Settle(int frames = 10) {
    for (int i = 0; i < frames; ++i) {
      eng.Step(1.0f / 60.0f);
      if (auto* http = engine::HttpClient::Find(); http && http->Pending() > 0) http->Wait(5);
    }
  }

  Json vectors;
  TempStores stores;
  Loopback server;
  engine::Engine eng;
  APIManager* manager = nullptr;
  int64_t now = kTimestamp;
  int connectionLost = 0;
};

}  // namespace bd::test
