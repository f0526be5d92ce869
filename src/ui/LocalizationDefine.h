#pragma once

namespace bd {

// Keys of the localization table that code looks up.
class LocalizationDefine {
 public:
  static constexpr const char* string_location_msgbox_content = "string_location_msgbox_content";
  static constexpr const char* string_location_msgbox_title = "string_location_msgbox_title";
};

}  // namespace bd
