#pragma once

namespace bd {

// Display languages of the localization table; the app shows one.
enum class Language {
  America = 0,
};

}  // namespace bd
