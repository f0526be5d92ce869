#pragma once
// A new, empty temporary folder for one test. Names made from the process id alone are reused
// when a killed run leaves its folder behind and a later process gets the same id; that test then
// starts from the old run's stores.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bd::test {

inline std::filesystem::path FreshDir(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder: " + pattern);
  return pattern;
}

}  // namespace bd::test
