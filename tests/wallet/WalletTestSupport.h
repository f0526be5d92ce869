#pragma once
// Shared set-up of the wallet and account tests: temporary stores, an engine with the HTTP
// client and the event system, the game-server client pointed at a server, and the home
// scene's panels (wallet, account and the generic ones) under a panel manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/AccountPanels.h"
#include "account/AccountUI.h"
#include "account/LobbyMenuUI.h"
#include "data/ConfigManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "net/APIManager.h"
#include "net/ConstantsTool.h"
#include "net/NetTestSupport.h"
#include "scenes/CommonPanelBuilder.h"
#include "ui/MessageBoxUI.h"
#include "ui/UIManager.h"
#include "wallet/WalletPanels.h"

namespace bd::test {

// Every app event while alive.
struct EventLog {
  std::vector<nlohmann::ordered_json> events;
  int id = 0;
  EventLog() {
    id = engine::AppEvents::Subscribe([this](const nlohmann::ordered_json& e) { events.push_back(e); });
  }
  ~EventLog() { engine::AppEvents::Unsubscribe(id); }
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;
  // Events named `name` whose members include every member of `fields`.
  int Count(const std::string& name, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object()) const {
    int n = 0;
    for (const auto& e : events) {
      if (e.value("event", "") != name) continue;
      bool match = true;
      for (const auto& [k, v] : fields.items())
        if (!e.contains(k) || e[k] != v) match = false;
      n += match;
    }
    return n;
  }
};

// The client side of the app in one process: engine, stores, game-server client and the panels.
class ClientRig {
 public:
  using PanelRecipe = std::function<void(engine::Transform* panels)>;

  // `extra` adds panels of other screens to every home scene built.
  explicit ClientRig(const std::string& serverBase, PanelRecipe extra = nullptr,
                     const std::string& udid = "0123456789abcdef0123456789abcdef")
      : extra_(std::move(extra)) {
    engine::Screen::SetSize(540, 960);
    UIManager::SetSdkInit([] {});
    ConstantsTool::Reset();
    ConstantsTool::Load();
    ConstantsTool::SetServerURL(serverBase);
    APIManager::ResetHooks();
    APIManager::hooks().udid = [udid] { return udid; };
    APIManager::hooks().connectionLost = [this] { ++connectionLost; };
    engine::InstallHttp(eng);
    eng.AddSystem(std::make_shared<engine::EventSystem>());
    engine::Scene& scene = *eng.Scenes().ActiveScene();
    scene.CreateObject("APIManager")->AddComponent<APIManager>([](APIManager& m) { m._IsPersistent = true; });
    scene.CreateObject("ConfigManager")->AddComponent<ConfigManager>([](ConfigManager& m) { m._IsPersistent = true; });
    eng.Scenes().Register("HomeScene", [this](engine::Scene& s) { BuildHome(s); });
    BuildHome(scene);
    Frame();
  }
  ~ClientRig() {
    UIManager::SetSdkInit(nullptr);
    APIManager::ResetHooks();
    ConstantsTool::Reset();
  }

  void BuildHome(engine::Scene& scene) {
    root = CommonPanelBuilder::NewUIRoot(scene);
    WalletPanels::Build(root.panels);
    AccountPanels::Build(root.panels);
    if (extra_) extra_(root.panels);
    CommonPanelBuilder::GenericPanels(root.panels);
    ++homeBuilds;
  }

  void Frame() {
    eng.Step(1.0f / 60.0f);
    if (auto* http = engine::HttpClient::Find(); http && http->Pending() > 0) http->Wait(2);
  }
  // Steps until `done` (real pauses while transfers are pending) or the frame limit.
  bool Until(const std::function<bool()>& done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Whole frames covering `seconds`.
  void Run(float seconds) { Frames(static_cast<int>(seconds * 60 + 0.5f)); }

  template <class T>
  T* Panel() {
    return UIManager::Instance ? UIManager::Instance->GetSubPanel<T>() : nullptr;
  }
  APIManager& Api() { return *APIManager::Instance; }

  // Guest login, configuration and history, as the start-up chain does them.
  bool StartUp() {
    bool configured = false;
    Api().Login();
    return Until([&] {
      configured = Api().state == APIState::config;
      return configured;
    });
  }

  // The message box's text when it is open, else empty.
  std::string OpenMessage() {
    MessageBoxUI* box = Panel<MessageBoxUI>();
    return box && box->IsOpen && box->txt_content ? box->txt_content->text() : std::string();
  }

  PanelRecipe extra_;
  engine::Engine eng;
  CommonPanelBuilder::UIRoot root;
  int homeBuilds = 0;
  int connectionLost = 0;
};

// One run's data folder as the app sets it up: log file, preference database, key file and the
// SDK journals all under it. `fresh` empties it first; a later run of the same player keeps it.
struct DataFolder {
  std::filesystem::path dir;
  std::unique_ptr<engine::PreferenceStore> prefs;
  std::unique_ptr<engine::SecureStorage> secure;
  explicit DataFolder(const std::filesystem::path& path, bool fresh = true) : dir(path) {
    if (fresh) std::filesystem::remove_all(dir);
    EXPECT_TRUE(engine::DataDir::Use(dir.string()));
    engine::Log::OpenFile(engine::DataDir::File("log.txt"));
    prefs = std::make_unique<engine::PreferenceStore>(engine::DataDir::File("prefs.db"));
    secure = std::make_unique<engine::SecureStorage>(engine::DataDir::File("prefs.db"), engine::DataDir::File("secure.key"));
    engine::PreferenceStore::SetCurrent(prefs.get());
    engine::SecureStorage::SetCurrent(secure.get());
  }
  ~DataFolder() { Close(); }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  void Close() {
    if (!prefs) return;
    engine::SecureStorage::SetCurrent(nullptr);
    engine::PreferenceStore::SetCurrent(nullptr);
    secure.reset();
    prefs.reset();
    engine::Log::CloseFile();
  }
};

// Types into a field as the keyboard does (focus, characters, end of edit).
inline void TypeInto(engine::InputField* field, const std::string& text, bool endEdit = true) {
  field->ActivateInputField();
  for (char c : text) field->Insert(std::string(1, c));
  if (endEdit) field->DeactivateInputField();
}

template <class T>
T* FindUnder(engine::Component* panel, const std::string& path) {
  engine::Transform* t = panel->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

// Waits for the message box and closes it; returns its text.
inline std::string TakeMessage(ClientRig& rig) {
  std::string text;
  EXPECT_TRUE(rig.Until([&] {
    text = rig.OpenMessage();
    return !text.empty();
  }));
  rig.Panel<MessageBoxUI>()->CloseUI();
  rig.Run(0.7f);
  return text;
}

// Opens the account panel from the side menu in the given mode and types the credentials.
inline AccountUI* AccountFromMenu(ClientRig& rig, bool bind, const std::string& email, const std::string& password) {
  LobbyMenuUI* menu = rig.Panel<LobbyMenuUI>();
  menu->OpenUI();
  rig.Run(0.7f);
  EXPECT_TRUE(FindUnder<engine::Button>(menu, "obj_Menu/account_btn")->Click());
  EXPECT_EQ(menu->currentPage(), LobbyMenuUI::kAccountGuest);
  EXPECT_TRUE(
      FindUnder<engine::Button>(menu, bind ? "obj_account_guest/save_btn" : "obj_account_guest/signin_btn")->Click());
  rig.Run(0.7f);
  AccountUI* account = rig.Panel<AccountUI>();
  account->input_account->SetText("");
  account->input_password->SetText("");
  TypeInto(account->input_account, email);
  TypeInto(account->input_password, password);
  return account;
}

}  // namespace bd::test
