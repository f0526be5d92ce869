#pragma once

namespace bd {

// Base of every record that takes part in a weighted pick; a weight of 0 leaves it out.
struct RandomObject {
  int Weight = 0;
  virtual ~RandomObject() = default;
};

}  // namespace bd
