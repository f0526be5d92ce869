/*
 * Serves four advertising strings from one JSON resource, parsed on the first getter call and kept
 * until the program ends, so later changes to the resource go unnoticed.
 */
#include "game/G_Configs.h"

#include <nlohmann/json.hpp>

#include "engine/platform/Resources.h"

namespace bd {

namespace {

struct AdSettings {
  std::string rewardVideo, interstitial, networkKey, networkAppKey;
};

// Read once, on first use.
const AdSettings& Ads() {
  static const AdSettings settings = [] {
    AdSettings s;
    auto text = engine::Resources::LoadText("asset/AdSettings");
    if (!text) return s;
    // Exceptions are off, so malformed text yields a discarded value, which fails the object check
    // and leaves every string empty.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) return s;
    auto str = [&](const char* k) {
      auto it = j.find(k);
      // A member that is absent or not a string reads as empty.
      return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    s.rewardVideo = str("rewardVideoUnitId");
    s.interstitial = str("interstitialUnitId");
    s.networkKey = str("networkKey");
    s.networkAppKey = str("networkAppKey");
    return s;
  }();
  return settings;
}

}  // namespace

const std::string& G_Configs::RewardVideoUnitId() { return Ads().rewardVideo; }
const std::string& G_Configs::InterstitialUnitId() { return Ads().interstitial; }
const std::string& G_Configs::AdNetworkKey() { return Ads().networkKey; }
const std::string& G_Configs::AdNetworkAppKey() { return Ads().networkAppKey; }

}  // namespace bd
