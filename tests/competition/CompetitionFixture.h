#pragma once
// The competition screens as the app builds them, driven through their buttons, against a
// loopback game server whose answers each test sets per operation.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/DesktopNative.h"
#include "bridge/INativePlatform.h"
#include "bridge/NativeMessageQueue.h"
#include "bridge/iOSLocationManager.h"
#include "competition/ArenaRoomItemUI.h"
#include "competition/BalanceNotEnoughUI.h"
#include "competition/GameCompleteUI.h"
#include "competition/GameGuideUI.h"
#include "competition/GameLobbyUI.h"
#include "competition/GameRecordItemUI.h"
#include "competition/LoginBonusUI.h"
#include "competition/MainMenu.h"
#include "competition/MatchingUI.h"
#include "competition/SettlementUI.h"
#include "competition/TopPanelUI.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/Log.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/GameData.h"
#include "net/APIManager.h"
#include "net/ConstantsTool.h"
#include "net/NetTestSupport.h"
#include "net/NetworkManager.h"
#include "persistence/PlayerInfo.h"
#include "scenes/CompetitionPanelBuilder.h"
#include "scenes/HomeSceneBuilder.h"
#include "ui/MessageBoxUI.h"
#include "ui/UIManager.h"
#include "ui/WaitingMsgBoxUI.h"
#include "ui/WaitingUI.h"

namespace bd::test {

// Runs a function once inside a frame's updates, where taps are handled in the app.
struct FrameAction : engine::Component {
  std::function<void()> fn;
  void Update() override {
    if (auto f = std::move(fn)) f();
    fn = nullptr;
  }
};

// A room of the test configuration.
inline Json RoomJson(int id, const std::string& currency, float fee, std::vector<int> rewards, int cannotExit = 0,
                     int waitingTime = 10, const std::string& title = "") {
  return Json{{"id", id},
              {"title", title.empty() ? "Room " + std::to_string(id) : title},
              {"type", currency == "money" ? 1 : 0},
              {"fee_currency", currency},
              {"fee_amount", fee},
              {"reward_currency", currency},
              {"reward_amount", rewards},
              {"player_count", 2},
              {"info", {{"cannotExit", cannotExit}, {"waitingTime", waitingTime}}}};
}

// A match record as the game server sends it.
inline Json MatchJson(int gameId, int status, int win, const Json& room, int score = 0, int rivalScore = 0,
                      const std::string& rival = "Grace", int rivalHead = 1, int64_t matched = 0) {
  return Json{{"mine", {{"status", status}, {"score", score}, {"game_id", gameId}, {"seed", 4242}}},
              {"rival", {{"status", status}, {"score", rivalScore}, {"name", rival}, {"head_index", rivalHead}}},
              {"matched", matched},
              {"win", win},
              {"room_params", room}};
}

class CompetitionFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Screen::SetSize(540, 960);
    ConstantsTool::Reset();
    const std::string root = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    ConstantsTool::Apply(Json{{"is_test", true},
                              {"auth_key", "Kx7Qm2Vt9Rb4Nc8Lp3Hd6Zs1Wf5Yg0Ja"},
                              {"bundle_id", "com.bladeduel.game"},
                              {"server_url", server.Base()},
                              {"general_base_url_test", root + "analytics/"},
                              {"general_base_url_production", root + "analytics/"},
                              {"general_app_key", "Ab12Cd34Ef56Gh78"},
                              {"general_secret_key", "Zq9Xw8Ev7Rt6Yu5Io4Pa3Sd2Fg1Hj0Kl"}});
    APIManager::ResetHooks();
    auto& h = APIManager::hooks();
    h.udid = [] { return std::string(kUdid); };
    h.deviceName = [] { return std::string("Linux PC"); };
    h.operatingSystem = [] { return std::string("Debian GNU/Linux 12"); };
    h.systemLanguage = [] { return std::string("English"); };
    h.connectionLost = [this] { ++connectionLost; };
    UIManager::SetSdkInit([] {});
    iOSLocationManager::ResetStatics();
    native = std::make_shared<DesktopNative>("US");
    INativePlatform::Install(native);
    server.SetReply([this](const Seen& s, httplib::Response& res) { Answer(s, res); });
    events = engine::AppEvents::Subscribe([this](const Json& e) { seenEvents.push_back(e); });
    engine::InstallHttp(eng);

    eng.Scenes().Register("HomeScene", [](engine::Scene& s) {
      HomeSceneBuilder::Build(s, CompetitionPanelBuilder::HomeRecipes());
    });
    // A bare game scene unless a test builds the real one: loading it is what is checked.
    eng.Scenes().Register("GameScene", [](engine::Scene&) {});

    // The game-server client, kept over scene loads as in the app.
    auto* obj = eng.Scenes().ActiveScene()->CreateObject("APIManager");
    api = obj->AddComponent<APIManager>([](APIManager& m) { m._IsPersistent = true; });
    Frame();
    auto* analytics = eng.Scenes().ActiveScene()->CreateObject("NetworkManager");
    analytics->AddComponent<NetworkManager>([](NetworkManager& m) { m._IsPersistent = true; });
    Frame();
  }

  void TearDown() override {
    {
      std::lock_guard<std::mutex> lock(mu);
      held.clear();
    }
    released.notify_all();
    engine::AppEvents::Unsubscribe(events);
    MatchingUI::drawRivalIndex = nullptr;
    GameLobbyUI::openDeposit = nullptr;
    GameLobbyUI::openLobbyMenu = nullptr;
    GameLobbyUI::platformIsIOS = false;
    INativePlatform::Install(nullptr);
    UIManager::SetSdkInit(nullptr);
    APIManager::ResetHooks();
    ConstantsTool::Reset();
    engine::Time::SetTimeScale(1);
    engine::Log::SetEcho(true);
  }

  // --- the loopback game server ------------------------------------------------------------

  // The data of the success reply for an operation ("game/match/begin"), or a refusal code.
  void Reply(const std::string& op, Json data) {
    std::lock_guard<std::mutex> lock(mu);
    replies[op] = {0, std::move(data)};
  }
  void Refuse(const std::string& op, int code) {
    std::lock_guard<std::mutex> lock(mu);
    replies[op] = {code, Json()};
  }
  // The answer to this operation comes only after `ms` real milliseconds.
  void Delay(const std::string& op, int ms) {
    std::lock_guard<std::mutex> lock(mu);
    delays[op] = ms;
  }
  // The answers to this operation wait until Release: the test decides which reply comes late.
  void Hold(const std::string& op) {
    std::lock_guard<std::mutex> lock(mu);
    held.insert(op);
  }
  void Release(const std::string& op) {
    {
      std::lock_guard<std::mutex> lock(mu);
      held.erase(op);
    }
    released.notify_all();
  }
  void Answer(const Seen& s, httplib::Response& res) {
    std::string op = s.path;
    for (const char* base : {"/api/", "/analytics/"})
      if (op.rfind(base, 0) == 0) op = op.substr(std::string(base).size());
    Planned plan{0, Json::object()};
    int delay = 0;
    {
      std::unique_lock<std::mutex> lock(mu);
      if (auto it = replies.find(op); it != replies.end()) plan = it->second;
      if (auto it = delays.find(op); it != delays.end()) delay = it->second;
      // Bounded, so a test that forgets to release cannot hang the server's stop.
      released.wait_for(lock, std::chrono::seconds(20), [&] { return !held.count(op); });
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    Json body = {{"code", plan.code}, {"message", plan.code == 0 ? "ok" : "refused"}, {"time", ServerNow()}};
    if (plan.code == 0) body["data"] = plan.data;
    res.set_content(body.dump(), "application/json");
  }
  static int64_t ServerNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  // Requests the loopback server saw for one operation.
  std::vector<Seen> Requests(const std::string& op) {
    std::vector<Seen> out;
    for (const Seen& s : server.Requests())
      if (s.path == "/api/" + op || s.path == "/analytics/" + op) out.push_back(s);
    return out;
  }
  // Moves the transfers in flight along, without stepping the game clock, until the server has
  // seen `n` requests of the operation (or a second of real time has passed).
  bool AwaitServer(const std::string& op, size_t n) {
    for (int i = 0; i < 100 && Requests(op).size() < n; ++i)
      if (auto* http = engine::HttpClient::Find(); http && http->Pending() > 0) http->Wait(10);
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Requests(op).size() >= n;
  }

  // A parameter of a request: a JSON body's member, else a form body's or the query's field.
  static std::string Param(const Seen& s, const std::string& name) {
    Json body = s.BodyJson();
    if (body.is_object()) {
      if (body.contains(name)) return body[name].get<std::string>();
    } else if (std::string found = Field(s.body, name); !found.empty()) {
      return found;
    }
    auto q = s.target.find('?');
    return q == std::string::npos ? "" : Field(s.target.substr(q + 1), name);
  }
  static std::string Field(const std::string& encoded, const std::string& name) {
    const std::string key = name + "=";
    for (size_t pos = 0; pos < encoded.size();) {
      size_t end = encoded.find('&', pos);
      std::string part = encoded.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      if (part.rfind(key, 0) == 0) return httplib::detail::decode_url(part.substr(key.size()), true);
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    return "";
  }

  // --- data the client holds ---------------------------------------------------------------

  Json DefaultConfig() {
    return Json{{"charge", Json::array({{{"id", 1}, {"type", 1}, {"amount", 5}},
                                        {{"id", 2}, {"type", 1}, {"amount", 10}},
                                        {{"id", 3}, {"type", 1}, {"amount", 20}},
                                        {{"id", 4}, {"type", 1}, {"amount", 50}},
                                        {{"id", 5}, {"type", 1}, {"amount", 100}}})},
                {"not_available_states", Json::array()},
                {"room", Json::array({RoomJson(1, "chips", 0, {100}, 1, 10, "Tutorial"),
                                      RoomJson(2, "chips", 100, {180}, 0, 10, "Bronze Arena"),
                                      RoomJson(3, "chips", 500, {900}),
                                      RoomJson(5, "money", 5, {9}, 0, 10, "Cash Duel $5")})}};
  }
  void SetConfig(const Json& config) { api->ConfigMgr().Init(config); }
  void Login(int gold = 1000, double money = 0, int loginRewardClaimed = 1, int showGuide = 0) {
    auto login = std::make_shared<LoginResponce>();
    login->user_id = 77;
    login->name = "Tester";
    login->head_index = 2;
    login->show_guide = showGuide;
    login->login_reward_claimed = loginRewardClaimed;
    login->balance = std::make_shared<BalanceData>();
    login->balance->chips = gold;
    login->balance->money = money;
    api->PlayerData().SetLoginData(login);
    GameData::SetGold(gold);
    GameData::SetMoney(static_cast<float>(money));
  }
  void SetRecords(const Json& list) { api->PlayerData().SetGameRecord(list); }

  // --- scenes and frames -------------------------------------------------------------------

  // Loads the home scene and lets its panel manager and panels start.
  void LoadHome() {
    ASSERT_TRUE(eng.Scenes().LoadScene("HomeScene"));
    Frame();
    Frame();
    ASSERT_NE(UIManager::Instance, nullptr);
  }

  template <class T>
  T* Panel() {
    return UIManager::Instance ? UIManager::Instance->GetSubPanel<T>() : nullptr;
  }

  // One frame, then the replies that arrived are handed over.
  void Frame() {
    eng.Step(kFrame);
    if (auto* http = engine::HttpClient::Find(); http && http->Pending() > 0) http->Wait(2);
  }
  // Frames covering `seconds` of game time; in-flight requests are waited for a little each
  // frame, so the loopback's answers arrive while the game clock moves.
  void Run(float seconds) {
    int frames = static_cast<int>(seconds / (kFrame * engine::Time::timeScale()) + 0.5f);
    for (int i = 0; i < frames; ++i) {
      eng.Step(kFrame);
      if (auto* http = engine::HttpClient::Find(); http && http->Pending() > 0) http->Wait(20);
    }
  }
  // Frames until `done` (replies are waited for); false after `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      eng.Step(kFrame);
      if (auto* http = engine::HttpClient::Find(); http && http->Pending() > 0) http->Wait(20);
    }
    return done();
  }
  // Steps until nothing is in flight and what followed (native answers after 0.3 s, panels
  // moving for 0.6 s, a request that follows a reply) is over.
  void Settle() {
    for (int round = 0; round < 2; ++round) {
      RunUntil([] {
        auto* http = engine::HttpClient::Find();
        return !http || http->Pending() == 0;
      });
      Run(0.8f);
    }
  }

  // Runs `fn` inside the next frame, as a tap would be.
  void InFrame(std::function<void()> fn) {
    eng.Scenes().ActiveScene()->CreateObject("tap")->AddComponent<FrameAction>()->fn = std::move(fn);
    Frame();
  }
  // Presses a button inside a frame; false when it was missing or not interactable.
  bool Press(engine::Button* button) {
    bool pressed = false;
    if (!button) return false;
    InFrame([&] { pressed = button->Click(); });
    return pressed;
  }
  bool Press(engine::Toggle* toggle) {
    bool pressed = false;
    if (!toggle) return false;
    InFrame([&] { pressed = toggle->Click(); });
    return pressed;
  }

  static engine::Button* ButtonAt(engine::Component* panel, const std::string& path) {
    engine::Transform* t = panel ? panel->transform()->Find(path) : nullptr;
    return t ? t->gameObject()->GetComponent<engine::Button>() : nullptr;
  }
  static engine::Toggle* ToggleAt(engine::Component* panel, const std::string& path) {
    engine::Transform* t = panel ? panel->transform()->Find(path) : nullptr;
    return t ? t->gameObject()->GetComponent<engine::Toggle>() : nullptr;
  }
  static std::string TextAt(engine::Component* panel, const std::string& path) {
    engine::Transform* t = panel ? panel->transform()->Find(path) : nullptr;
    engine::Text* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
    return text ? text->text() : std::string("<no label " + path + ">");
  }
  static bool ActiveAt(engine::Component* panel, const std::string& path) {
    engine::Transform* t = panel ? panel->transform()->Find(path) : nullptr;
    return t && t->gameObject()->activeInHierarchy();
  }
  std::vector<Json> Events(const std::string& name) const {
    std::vector<Json> out;
    for (const Json& e : seenEvents)
      if (e.value("event", "") == name) out.push_back(e);
    return out;
  }
  std::string ActiveScene() { return eng.Scenes().ActiveScene()->name(); }

  TempStores stores;
  LogCapture logs;
  Loopback server;
  engine::Engine eng;
  APIManager* api = nullptr;
  std::shared_ptr<DesktopNative> native;
  int connectionLost = 0;
  int events = 0;
  std::vector<Json> seenEvents;

 private:
  struct Planned {
    int code;
    Json data;
  };
  std::mutex mu;
  std::map<std::string, Planned> replies;
  std::map<std::string, int> delays;
  std::set<std::string> held;
  std::condition_variable released;
};

}  // namespace bd::test
