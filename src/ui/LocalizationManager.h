#pragma once
#include <memory>
#include <string>

#include "ui/LocalizationLanguage.h"
#include "ui/LocalizationLanguageCfg.h"
#include "ui/Singleton.h"

namespace bd {

// Turns text keys into display texts from the table shipped as "json/Localization". A key it
// cannot answer (no table, no entry, empty text) comes back as the key itself, which the caller
// shows. "country_code" is computed: "+" and the logged-in player's telephone country code.
class LocalizationManager : public Singleton<LocalizationManager> {
 public:
  static constexpr const char* mCfgPath = "json/Localization";
  static constexpr const char* kCountryCodeKey = "country_code";
  static constexpr const char* kObjectName = "LocalizationManager";

  ::bd::Language Language = ::bd::Language::America;
  std::shared_ptr<LanguageCfg> m_LanguageData;  // null until loaded, or when loading failed

  // The live instance, made on a scene object of its own that survives scene loads when the
  // scenes hold none. Its table loads when it starts (the next frame).
  static LocalizationManager* EnsureInstance();

  void Start() override { Setup(); }
  void Setup() override { LoadCfg(); }
  // Loads the table once; a missing or unreadable resource leaves it null.
  void LoadCfg();
  std::string GetTextWithKey(const std::string& key) const;
};

}  // namespace bd
