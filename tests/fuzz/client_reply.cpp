// Fuzz target: a reply text as the game server's answer to one of the client's operations, fed
// through the request layer (envelope, codes, notifications, the server clock) into that
// operation's own handlers, which decode the record types. The first byte picks the operation.
// No transfer is made: each request's transfer is stopped at once and the input is handed to its
// completion as a status 200 answer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "net/APIManager.h"
#include "net/ConstantsTool.h"

namespace {

using bd::APIManager;

// One engine, stores in a scratch folder and a started manager, for the whole run.
struct Client {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bd-fuzz-" + std::to_string(::getpid()));
  std::unique_ptr<bd::engine::PreferenceStore> prefs;
  std::unique_ptr<bd::engine::SecureStorage> secure;
  bd::engine::Engine eng;
  APIManager* manager = nullptr;

  Client() {
    std::filesystem::create_directories(dir);
    prefs = std::make_unique<bd::engine::PreferenceStore>((dir / "prefs.db").string());
    secure = std::make_unique<bd::engine::SecureStorage>((dir / "prefs.db").string(), (dir / "secure.key").string());
    bd::engine::PreferenceStore::SetCurrent(prefs.get());
    bd::engine::SecureStorage::SetCurrent(secure.get());
    bd::engine::Log::SetEcho(false);
    // Nothing listens on the discard port; no transfer is ever awaited anyway.
    bd::ConstantsTool::Apply({{"auth_key", "fuzz-key"}, {"bundle_id", "com.bladeduel.game"},
                              {"server_url", "http://127.0.0.1:9/api/"}});
    auto& h = APIManager::hooks();
    h.timestamp = [] { return int64_t{1767225600}; };
    h.udid = [] { return std::string("fuzz-device"); };
    h.connectionLost = [] {};
    h.parseUpgradeData = [](const nlohmann::ordered_json&) {};
    bd::engine::InstallHttp(eng);
    manager = eng.Scenes().ActiveScene()->CreateObject("APIManager")->AddComponent<APIManager>();
    eng.Step(1.0f / 60.0f);
  }
  // The files go first; the stores close them afterwards.
  ~Client() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const std::vector<std::function<void(APIManager&)>>& Operations() {
  static const std::vector<std::function<void(APIManager&)>> ops = {
      [](APIManager& m) { m.UpgradeCheck(); },
      [](APIManager& m) { m.UserGuestLogin(); },
      [](APIManager& m) { m.UserPassDayLogin(); },
      [](APIManager& m) { m.GetConfigs(); },
      [](APIManager& m) { m.GetGameRecorde(); },
      [](APIManager& m) { m.PostLoginReward(); },
      [](APIManager& m) { m.RequestChangeHead(1); },
      [](APIManager& m) { m.RequestChangeNick("Fuzz"); },
      [](APIManager& m) { m.RequestMatchBegin(2, R"({"id":2})"); },
      [](APIManager& m) { m.RequestGetMatchResult(); },
      [](APIManager& m) { m.PostGameBegin(); },
      [](APIManager& m) { m.PostGameEnd(10, R"({"knifeScore":10,"timeScore":0,"liveScore":0,"comboScore":0})"); },
      [](APIManager& m) { m.GetCurrentGameInfo(); },
      [](APIManager& m) { m.PostClaim(2); },
      [](APIManager& m) { m.PostGiveUPGame(2); },
      [](APIManager& m) { m.RequestPaypalDeposit(10); },
      [](APIManager& m) { m.GetPaypalDepositStatus(); },
      [](APIManager& m) { m.PostStripeCharge(1); },
      [](APIManager& m) { m.GetStripeCharge(); },
      [](APIManager& m) { m.GetMessage(); },
      [](APIManager& m) { m.GetCashHistory(); },
  };
  return ops;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Client client;
  if (size == 0) return 0;
  APIManager& m = *client.manager;
  const auto& ops = Operations();
  ops[data[0] % ops.size()](m);
  const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The operation's requests (a handler may add more; those are dropped below).
  const std::vector<APIManager::RequestPtr> sent = m.listAPIRequest;
  for (const APIManager::RequestPtr& r : sent) {
    auto complete = r->handler;
    r->Clear();
    if (complete) complete(200, reply, *r);
  }
  m.ClearAllRequest();
  return 0;
}
