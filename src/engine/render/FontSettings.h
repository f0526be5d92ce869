#pragma once
#include <string>

namespace bd::engine {

// Which font files the text renderer opens: DejaVu Sans and DejaVu Sans Bold unless set.
class FontSettings {
 public:
  static constexpr const char* kDefaultRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kDefaultBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  static const std::string& regularPath();
  static void SetRegularPath(std::string path);
  static const std::string& boldPath();
  static void SetBoldPath(std::string path);
};

}  // namespace bd::engine
