/*
 * Keeps both font paths in function-local statics, which start as the defaults on first use.
 * Setting an empty path brings the default back, so a getter gives an empty path in no case.
 */
#include "engine/render/FontSettings.h"

namespace bd::engine {

namespace {
std::string& Regular() {
  static std::string p = FontSettings::kDefaultRegular;
  return p;
}
std::string& Bold() {
  static std::string p = FontSettings::kDefaultBold;
  return p;
}
}  // namespace

const std::string& FontSettings::regularPath() { return Regular(); }
void FontSettings::SetRegularPath(std::string path) { Regular() = path.empty() ? kDefaultRegular : std::move(path); }
const std::string& FontSettings::boldPath() { return Bold(); }
void FontSettings::SetBoldPath(std::string path) { Bold() = path.empty() ? kDefaultBold : std::move(path); }

}  // namespace bd::engine
