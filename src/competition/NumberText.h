#pragma once
#include <string>

namespace bd {

// The number formats the competition screens show.
class NumberText {
 public:
  // A single-precision value in the general form: up to 7 significant digits, no trailing
  // zeros (1 -> "1", 0.5 -> "0.5", 2.25 -> "2.25").
  static std::string General(float value);
  // Exactly one decimal place (12 -> "12.0").
  static std::string F1(double value);
  // At least two digits (9 -> "09", 120 -> "120").
  static std::string D2(int value);
};

}  // namespace bd
