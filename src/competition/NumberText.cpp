/*
 * Formats numbers as on-screen text with snprintf in stack buffers.
 */
#include "competition/NumberText.h"

#include <cmath>
#include <cstdio>

namespace bd {

std::string NumberText::General(float value) {
  if (value == 0.0f || std::isnan(value)) return "0";  // also keeps "-0" off the screen
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(value));
  return buf;
}

std::string NumberText::F1(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", value);
  std::string s = buf;
  // The sign goes after rounding: -0.04 is not zero, yet it prints as "-0.0" and is shown as
  // "0.0".
  if (s == "-0.0") s = "0.0";
  return s;
}

std::string NumberText::D2(int value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

}  // namespace bd
