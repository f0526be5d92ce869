#include "ui/LocalizedText.h"

#include "ui/LocalizationManager.h"

namespace bd {

std::string LocalizedText(const std::string& key) {
  LocalizationManager* lm = LocalizationManager::EnsureInstance();
  if (!lm) return key;
  lm->LoadCfg();
  return lm->GetTextWithKey(key);
}

std::string LocalizedText(const std::string& key, std::initializer_list<std::string> args) {
  std::string text = LocalizedText(key);
  int index = 0;
  for (const std::string& arg : args) {
    const std::string mark = "{" + std::to_string(index++) + "}";
    // Replaced once per mark, left to right; an argument is never searched again.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + arg.size()))
      text.replace(at, mark.size(), arg);
  }
  return text;
}

}  // namespace bd
