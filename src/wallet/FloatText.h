#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace bd {

// Amount texts of the wallet screens: single-precision floats in the general form (up to seven
// significant digits, no trailing zeros: 22.5, 1.04, 10) and the tolerant number reading of a
// typed field (white space around, a sign, thousands commas, a decimal point, an exponent).
class FloatText {
 public:
  static std::string General(float value);
  // Null when the text is no finite number.
  static std::optional<float> ParseFloat(const std::string& text);
  // Null when the text is no whole number of 32 bits.
  static std::optional<int32_t> ParseInt32(const std::string& text);
};

}  // namespace bd
