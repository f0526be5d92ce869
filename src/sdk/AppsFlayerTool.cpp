/*
 * Sets up install attribution by placing the tool and its callback receiver on persistent scene
 * objects and passing the configured keys to the shared attribution service. Setup hands over the
 * developer key and app id before InitSDK, which also names the object that later receives the
 * conversion data.
 */
#include "sdk/AppsFlayerTool.h"

#include <nlohmann/json.hpp>

#include "engine/platform/Resources.h"
#include "net/ConstantsTool.h"
#include "sdk/AppsFlyerTrackerCallbacks.h"
#include "sdk/SdkServices.h"

namespace bd {

namespace {

engine::GameObject* FindObject(const std::string& name) {
  for (engine::Scene* s : engine::Engine::Get().Scenes().Scenes())
    if (s)
      if (auto* o = s->Find(name)) return o;
  return nullptr;
}

engine::GameObject* MakePersistentObject(const std::string& name) {
  auto& scenes = engine::Engine::Get().Scenes();
  engine::GameObject* o = scenes.ActiveScene()->CreateObject(name);
  scenes.DontDestroyOnLoad(o);
  return o;
}

}  // namespace

AppsFlayerTool* AppsFlayerTool::EnsureInstance() {
  if (Instance && Instance->IsAlive()) return Instance;
  if (!engine::Engine::Exists()) return nullptr;
  MakePersistentObject(kObjectName)->AddComponent<AppsFlayerTool>([](AppsFlayerTool& t) { t._IsPersistent = true; });
  // The pointer AddComponent gives back is not used, so this relies on the new component having
  // registered itself as Instance.
  return Instance;
}

std::string AppsFlayerTool::GetAppsFlyerId() { return SdkServices::Attribution().GetAppsFlyerId(); }

std::string AppsFlayerTool::InitKey() {
  if (auto text = engine::Resources::LoadText("settings")) {
    // With exceptions off, malformed text parses to a discarded value, which is not an object, so
    // bad settings fall through to the first key.
    auto j = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (j.is_object()) {
      auto it = j.find("attribution_init_key");
      if (it != j.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    }
  }
  return ConstantsTool::AttributionKeys()[0];
}

void AppsFlayerTool::Setup() {
  // The receiver must exist before InitSDK names it, and the lookup avoids a second one.
  if (engine::Engine::Exists() && !FindObject(kCallbackObject))
    MakePersistentObject(kCallbackObject)->AddComponent<AppsFlyerTrackerCallbacks>();

  const auto& keys = ConstantsTool::AttributionKeys();
  if (keys[0].empty() || keys[1].empty()) GameLog::Error(">>>>>attribution settings missing (attribution_keys)");
  auto& sdk = SdkServices::Attribution();
  sdk.SetAppsFlyerKey(keys[0]);
  sdk.SetAppID(keys[1]);
  sdk.InitSDK(InitKey(), kCallbackObject);
  sdk.SetIsDebug(false);
  GameLog::Log(">>>>>完成初始化AppsFlayer:" + keys[1]);
}

}  // namespace bd
