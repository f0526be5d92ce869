/*
 * Loads three JSON assets into shared pointers when the singleton awakes and, as a separate step,
 * builds arena rooms from the server configuration. GetArenaRoomCfg searches only that server
 * list, so it finds nothing until InitArenaRoom_server has run with a configuration present.
 */
#include "data/ConfigManager.h"

#include <stdexcept>

#include "util/GameTool.h"
#include "engine/platform/Resources.h"
#include "net/APIManager.h"
#include "util/GameLog.h"

namespace bd {

namespace {

template <class T>
std::shared_ptr<T> LoadAsset(const char* path) {
  auto text = engine::Resources::LoadText(path);
  if (!text) {
    GameLog::Error(std::string(">>>>>配置资源缺失: ") + path);
    return nullptr;
  }
  return GameTool::JsonToObject<T>(*text);
}

}  // namespace

void ConfigManager::Awake() {
  Singleton<ConfigManager>::Awake();
  if (Instance != this) return;  // a duplicate on its way out
  LoadAssets();
}

void ConfigManager::LoadAssets() {
  baseCfgsAsset = LoadAsset<BaseCfgsAsset>(kBaseCfgsPath);
  globleGameInfo = LoadAsset<GlobleGameInfoAsset>(kGlobleGameInfoPath);
  arenaRoomCfgs = LoadAsset<bd::ArenaRoomCfgs>(kArenaRoomCfgsPath);
}

const GlobleGameInfoAsset& ConfigManager::GlobleGameInfo() const {
  // Callers get a reference even without the asset; being static, the fallback outlives the call.
  static const GlobleGameInfoAsset kEmpty;
  return globleGameInfo ? *globleGameInfo : kEmpty;
}

std::shared_ptr<const BaseCfg> ConfigManager::GetBaseCfg(int id) const {
  if (!baseCfgsAsset) return nullptr;
  // The returned pointer shares ownership of the whole asset, so the entry stays alive even after
  // LoadAssets replaces baseCfgsAsset.
  for (const BaseCfg& c : baseCfgsAsset->baseCfgs)
    if (c.ID == id) return std::shared_ptr<const BaseCfg>(baseCfgsAsset, &c);
  return nullptr;
}

void ConfigManager::InitArenaRoom_server() {
  if (!APIManager::Instance) return;
  const auto& config = APIManager::Instance->ConfigMgr().ConfigData();
  if (!config) return;
  for (const RoomItem& room : config->room) {
    // Caught per room, so one rejected room is logged and the rest are still added.
    try {
      arenaRoomCfgs_server.push_back(std::make_shared<ArenaRoomItem>(room));
    } catch (const std::invalid_argument& e) {
      GameLog::Error(std::string(">>>>>") + e.what());
    }
  }
}

std::shared_ptr<ArenaRoomItem> ConfigManager::GetArenaRoomCfg(int id) const {
  for (const auto& item : arenaRoomCfgs_server)
    if (item->ID == id) return item;
  return nullptr;
}

}  // namespace bd
