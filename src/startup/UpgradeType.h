#pragma once

namespace bd {

// The "upgrade" member of the version-check data.
enum class UpgradeType {
  None = 0,
  HotUpgrade = 1,
  ForceUpgrade = 2,
  SoftUpgrade = 3,
};

}  // namespace bd
