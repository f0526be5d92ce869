#pragma once

namespace bd {

// The app's own accuracy codes for the location set-up record.
enum class CLLocationAccuracy {
  BestForNavigation = 1,
  Best = 2,
  NearestTenMeters = 3,
  HundredMeters = 4,
  Kilometer = 5,
  ThreeKilometers = 6,
};

}  // namespace bd
