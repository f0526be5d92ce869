#pragma once
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "startup/UpgradeType.h"

namespace bd {

// Decides from the version-check data whether the login may start. The data may also carry an
// address and a version for an upgrade; they are named here but not acted upon.
class UpgradeExtension {
 public:
  using Json = nlohmann::ordered_json;

  static inline const std::string UpgradeStr{"upgrade"};
  static inline const std::string URLStr{"url"};
  static inline const std::string VersionStr{"version"};

  // Whether the data has a member named "upgrade".
  static bool IsExistUpgradeData(const Json& data);
  // False when there is no "upgrade" member. Otherwise starts the login when the value is
  // UpgradeType::None (0) and returns true; any other value starts nothing.
  static bool ParseUpgradeData(const Json& data);

  // What starting the login means: the game-server client's Login by default. Tests replace it;
  // an empty function restores the default.
  static void SetLoginStarter(std::function<void()> starter);

 private:
  static void StartLogin();
  static inline std::function<void()> loginStarter_;
};

}  // namespace bd
