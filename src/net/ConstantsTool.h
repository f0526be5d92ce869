#pragma once
#include <array>
#include <string>

#include <nlohmann/json.hpp>

namespace bd {

// Build flags and settings of the client: server addresses, protocol versions and the keys of
// outside services. Nothing here is compiled in: the values come from the settings file
// (assets/settings.json), then environment variables (BLADEDUEL_ + the setting's name in capitals,
// e.g. BLADEDUEL_AUTH_KEY; BLADEDUEL_SERVER sets the game-server base), then the --server option.
// Keys and secrets are never logged.
class ConstantsTool {
 public:
  static constexpr const char* ServerVersion = "1";
  static constexpr const char* GeneralVersion = "1";

  // Reads the settings file through the resource loader and the environment. False (with an
  // error line) when the file is missing or unreadable; the defaults then stay empty.
  static bool Load();
  // Applies a settings object (members as in assets/settings.json); absent members keep their value.
  static void Apply(const nlohmann::ordered_json& settings);
  // Applies BLADEDUEL_* environment variables.
  static void ApplyEnvironment();
  // The --server option: the game-server base for this run (a "/" is added when missing).
  static void SetServerURL(const std::string& base);
  // The --analytics option: the analytics back end's base for this run.
  static void SetGeneralBaseUrl(const std::string& base);
  // Whether Load or Apply ran; the first read of a setting loads them when neither did.
  static bool Loaded();
  // Back to empty values (tests).
  static void Reset();

  static bool IsTest();
  static bool IsDebug();
  // The game-server base ending in "/api/": the test base when IsTest, else the production base,
  // unless an override was set.
  static std::string ServerURL();
  static std::string GeneralBaseUrl();
  // The 32-character request signing key.
  static const std::string& AuthKey();
  static const std::string& BundleId();
  static const std::array<std::string, 2>& AttributionKeys();  // developer key, app id
  static std::string RewardAdUnits();
  static const std::string& CrashReporterAppId();
  static const std::array<std::string, 2>& AdServiceKeys();
  static std::string OfferwallAppKey();
  // Analytics back end's app key and secret.
  static const std::string& GeneralAppKey();
  static const std::string& GeneralSecretKey();
  static const std::string& SupportEmail();
  // Host of the terms-of-service and privacy pages ("/tos.html", "/pp.html"): the pages_host
  // setting, or when it is empty the game server in use (scheme, host and port of ServerURL).
  static std::string PagesHost();
  // A PEM file of certificate authorities trusted besides the system's (a private deployment's
  // own); empty: the system's only. The --ca-file option replaces it.
  static const std::string& CaFile();
  static void SetCaFile(const std::string& path);
};

}  // namespace bd
