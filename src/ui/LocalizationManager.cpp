/*
 * Answers text lookups from a table that is read from resources once and then kept. EnsureInstance
 * supplies the object, LoadCfg fills its table, and GetTextWithKey searches it without ever
 * loading anything itself.
 */
#include "ui/LocalizationManager.h"

#include "engine/platform/Resources.h"
#include "net/APIManager.h"
#include "util/GameLog.h"

namespace bd {

LocalizationManager* LocalizationManager::EnsureInstance() {
  if (Instance && Instance->IsAlive()) return Instance;
  if (!engine::Engine::Exists()) return nullptr;
  auto& scenes = engine::Engine::Get().Scenes();
  engine::GameObject* o = scenes.ActiveScene()->CreateObject(kObjectName);
  scenes.DontDestroyOnLoad(o);
  o->AddComponent<LocalizationManager>([](LocalizationManager& m) { m._IsPersistent = true; });
  // Instance is not assigned here; this relies on adding the component having set it.
  return Instance;
}

void LocalizationManager::LoadCfg() {
  // Only success is remembered: after a failed load the pointer stays null, so the next call tries
  // again.
  if (m_LanguageData) return;
  auto text = engine::Resources::LoadText(mCfgPath);
  if (!text) {
    GameLog::Log(std::string(mCfgPath) + " 资源读取失败！");
    return;
  }
  // With exceptions off, malformed text yields a discarded value, which the object check below
  // rejects.
  auto j = nlohmann::ordered_json::parse(*text, nullptr, false);
  if (!j.is_object()) {
    // A broken table must not take the app down: every key then shows as itself.
    GameLog::Error(std::string(mCfgPath) + " is no JSON object; texts fall back to their keys");
    return;
  }
  m_LanguageData = std::make_shared<LanguageCfg>(LanguageCfg::FromJson(j));
}

std::string LocalizationManager::GetTextWithKey(const std::string& key) const {
  if (key == kCountryCodeKey) {
    const auto* api = APIManager::Instance;
    if (api && api->playerData.loginData) return "+" + std::to_string(api->playerData.loginData->country_code);
    // Nobody is logged in yet: nothing to compute.
    return key;
  }
  if (!m_LanguageData) return key;
  for (const LanguageItem& item : m_LanguageData->Language) {
    // The first entry with this id decides; later duplicates are never reached.
    if (item.id != key) continue;
    // Every language reads the America column.
    return item.America.empty() ? key : item.America;
  }
  return key;
}

}  // namespace bd
