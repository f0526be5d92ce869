#pragma once
#include <memory>
#include <string>
#include <vector>

#include "data/ArenaRoomCfgs.h"
#include "data/ArenaRoomItem.h"
#include "data/BaseCfg.h"
#include "data/BaseCfgsAsset.h"
#include "data/GlobleGameInfoAsset.h"
#include "ui/Singleton.h"

namespace bd {

// Loads the designer-set configuration assets once, when the singleton is created: the base
// entries, the knife game's global values and the local room list.
class ConfigManager : public Singleton<ConfigManager> {
 public:
  static constexpr const char* kBaseCfgsPath = "asset/BaseCfgs";
  static constexpr const char* kGlobleGameInfoPath = "asset/GlobleGameInfo";
  static constexpr const char* kArenaRoomCfgsPath = "asset/ArenaRoomCfgs";

  std::shared_ptr<BaseCfgsAsset> baseCfgsAsset;          // null when the asset is missing
  std::shared_ptr<GlobleGameInfoAsset> globleGameInfo;  // null when the asset is missing
  std::shared_ptr<bd::ArenaRoomCfgs> arenaRoomCfgs;         // null when the asset is missing
  std::vector<std::shared_ptr<ArenaRoomItem>> arenaRoomCfgs_server;

  void Awake() override;

  // Reads the three assets (again); called by Awake.
  void LoadAssets();

  // The global game values; all zero (with an error logged at load) when the asset is missing.
  const GlobleGameInfoAsset& GlobleGameInfo() const;
  const std::shared_ptr<bd::ArenaRoomCfgs>& ArenaRoomCfgs() const { return arenaRoomCfgs; }

  // Null when the asset is missing or no entry has the id.
  std::shared_ptr<const BaseCfg> GetBaseCfg(int id) const;
  // Appends one item per room of the server configuration (rooms without a reward are skipped).
  void InitArenaRoom_server();
  std::shared_ptr<ArenaRoomItem> GetArenaRoomCfg(int id) const;
};

}  // namespace bd
