#pragma once
#include <initializer_list>
#include <string>

namespace bd {

// The display text of a localization key (the key itself when the table cannot answer it).
std::string LocalizedText(const std::string& key);
// The same, with "{0}", "{1}", ... replaced by the arguments in order.
std::string LocalizedText(const std::string& key, std::initializer_list<std::string> args);

}  // namespace bd
