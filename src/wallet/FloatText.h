#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace bd {

// Amount texts of the wallet screens: single-precision floats in the general form (up to seven
// significant digits, no trailing zeros: 22.5, 1.04, 10), exact cents, and the tolerant number
// reading of a typed field (white space around, a sign, thousands commas, a decimal point, an
// exponent).
class FloatText {
 public:
  static std::string General(float value);
  // Null when the text is no finite number.
  static std::optional<float> ParseFloat(const std::string& text);
  // The typed amount in whole cents, read as decimal text exactly and cut (floor) to the cent:
  // "1.05" is 105, "4.567" is 456. Null when the text is no number or far too large.
  static std::optional<int64_t> ParseCents(const std::string& text);
  // Cents as the general form shows the amount: 456 "4.56", 210 "2.1", 1000 "10".
  static std::string CentsText(int64_t cents);
  // Null when the text is no whole number of 32 bits.
  static std::optional<int32_t> ParseInt32(const std::string& text);
};

}  // namespace bd
