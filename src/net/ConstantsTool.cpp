/*
 * Holds the client's settings in one function-local static and hands them out through static
 * readers. The readers go through S(), which runs Load on first use; Load overlays the settings
 * file and then the environment, so the environment wins. Code that fills the settings goes
 * through Raw() instead, because S() would start a load from inside the load. The address readers
 * work out their result on each call from the test flag and the overrides, so a later change shows
 * at once.
 */
#include "net/ConstantsTool.h"

#include <cctype>
#include <cstdlib>

#include "engine/platform/Resources.h"
#include "util/GameLog.h"

namespace bd {

namespace {

using Json = nlohmann::ordered_json;

// Both flags start as true, so with no settings file the client picks the test addresses and test
// ad units. The strings start empty, which readers take as "not set".
struct Settings {
  bool isTest = true;
  bool isDebug = true;
  std::string serverTest, serverProduction, serverOverride;
  std::string generalTest, generalProduction;
  std::string authKey, bundleId;
  std::array<std::string, 2> attributionKeys;
  std::string rewardAdUnitTest, rewardAdUnitProduction;
  std::string crashReporterAppId;
  std::array<std::string, 2> adServiceKeys;
  std::string offerwallTest, offerwallProduction;
  std::string generalAppKey, generalSecretKey;
  std::string supportEmail, pagesHost;
  std::string caFile;
  std::string generalOverride;
  // Set by Load and by Apply. An Apply that comes before the first read therefore keeps the file
  // and the environment from being read at all, unless Load is called explicitly.
  bool loaded = false;
};

// Gives access without triggering a load. The object is built on the first call, so other static
// initialisers can use it whatever their order.
Settings& Raw() {
  static Settings s;
  return s;
}

// Settings for reading: loaded from the file and the environment on first use.
Settings& S() {
  Settings& s = Raw();
  if (!s.loaded) ConstantsTool::Load();
  return s;
}

// An empty base stays empty instead of becoming "/", so callers can still test for a missing
// address.
std::string WithSlash(std::string base) {
  if (!base.empty() && base.back() != '/') base += '/';
  return base;
}

// A missing member or one of another type leaves the old value alone, which is what lets several
// sources be laid over each other. An empty string is still a string and does replace the value.
void Take(const Json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it != j.end() && it->is_string()) out = it->get<std::string>();
}

// Only a real JSON boolean counts: 1 or "true" leaves the flag as it was.
void Take(const Json& j, const char* key, bool& out) {
  auto it = j.find(key);
  if (it != j.end() && it->is_boolean()) out = it->get<bool>();
}

// The two places are filled independently: ["a"] or ["a", 5] replaces the first and keeps the old
// second. Elements past the second are ignored.
void TakePair(const Json& j, const char* key, std::array<std::string, 2>& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return;
  for (size_t i = 0; i < 2 && i < it->size(); ++i)
    if ((*it)[i].is_string()) out[i] = (*it)[i].get<std::string>();
}

// Every setting's name, as in the settings file.
const char* const kStringKeys[] = {
    "server_url_test",     "server_url_production",  "general_base_url_test", "general_base_url_production",
    "auth_key",            "bundle_id",              "reward_ad_unit_test",   "reward_ad_unit_production",
    "crash_reporter_app_id", "offerwall_app_key_test", "offerwall_app_key_production", "general_app_key",
    "general_secret_key",  "support_email",          "pages_host",             "ca_file"};

}  // namespace

// The loaded mark is set before anything can fail, so a missing file is reported once and not
// looked for again at every read. The result speaks for the file alone: the environment is applied
// in either case, and a missing signing key is logged without changing the result.
bool ConstantsTool::Load() {
  Raw().loaded = true;
  auto text = engine::Resources::LoadText("settings");
  bool ok = false;
  if (!text) {
    GameLog::Error(">>>>>settings.json not found under " + engine::Resources::Root());
  } else {
    // With exceptions switched off, broken text gives a discarded value, which is_object() below
    // turns away together with arrays and plain values.
    Json j = Json::parse(*text, nullptr, false);
    if (!j.is_object()) {
      GameLog::Error(">>>>>settings.json is not a JSON object");
    } else {
      Apply(j);
      ok = true;
    }
  }
  // Has to follow the file, since the later source overwrites the earlier one.
  ApplyEnvironment();
  if (Raw().authKey.empty()) GameLog::Error(">>>>>no request signing key set (auth_key)");
  return ok;
}

// Lays the given members over the current settings, so it can run repeatedly with partial objects.
// Anything but an object changes no setting yet still counts as loaded.
void ConstantsTool::Apply(const Json& j) {
  Settings& s = Raw();
  s.loaded = true;
  if (!j.is_object()) return;
  Take(j, "is_test", s.isTest);
  Take(j, "is_debug", s.isDebug);
  Take(j, "server_url_test", s.serverTest);
  Take(j, "server_url_production", s.serverProduction);
  Take(j, "server_url", s.serverOverride);
  Take(j, "general_base_url", s.generalOverride);
  Take(j, "general_base_url_test", s.generalTest);
  Take(j, "general_base_url_production", s.generalProduction);
  Take(j, "auth_key", s.authKey);
  Take(j, "bundle_id", s.bundleId);
  TakePair(j, "attribution_keys", s.attributionKeys);
  Take(j, "reward_ad_unit_test", s.rewardAdUnitTest);
  Take(j, "reward_ad_unit_production", s.rewardAdUnitProduction);
  Take(j, "crash_reporter_app_id", s.crashReporterAppId);
  TakePair(j, "ad_service_keys", s.adServiceKeys);
  Take(j, "offerwall_app_key_test", s.offerwallTest);
  Take(j, "offerwall_app_key_production", s.offerwallProduction);
  Take(j, "general_app_key", s.generalAppKey);
  Take(j, "general_secret_key", s.generalSecretKey);
  Take(j, "support_email", s.supportEmail);
  Take(j, "pages_host", s.pagesHost);
  Take(j, "ca_file", s.caFile);
}

// Collects the variables into a settings object and passes it through Apply, so they obey the same
// rules as the file. Only text settings listed in kStringKeys can be set this way; the two flags
// and the key pairs cannot. A variable that is set but empty blanks its setting.
void ConstantsTool::ApplyEnvironment() {
  Json j = Json::object();
  auto env = [](const std::string& name) -> const char* { return std::getenv(name.c_str()); };
  for (const char* key : kStringKeys) {
    std::string name = "BLADEDUEL_";
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    // "auth_key" ends up as "BLADEDUEL_AUTH_KEY".
    for (const char* c = key; *c; ++c) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    if (const char* v = env(name)) j[key] = v;
  }
  if (const char* v = env("BLADEDUEL_SERVER")) j["server_url"] = v;
  Apply(j);
  if (const char* v = env("BLADEDUEL_ANALYTICS")) Raw().generalOverride = v;
}

// Going through S() loads the file first if that has not happened, so a later first read cannot
// overwrite the option. An explicit Load afterwards still can, when a source holds "server_url".
// An empty base removes the override.
void ConstantsTool::SetServerURL(const std::string& base) { S().serverOverride = base; }
void ConstantsTool::SetGeneralBaseUrl(const std::string& base) { S().generalOverride = base; }
bool ConstantsTool::Loaded() { return Raw().loaded; }

// Also clears the loaded mark, so the next read loads again. References returned earlier stay
// valid but then show the new contents.
void ConstantsTool::Reset() { Raw() = Settings{}; }

bool ConstantsTool::IsTest() { return S().isTest; }
bool ConstantsTool::IsDebug() { return S().isDebug; }

// An override beats the test flag. With neither an override nor an address the result is empty.
std::string ConstantsTool::ServerURL() {
  const Settings& s = S();
  if (!s.serverOverride.empty()) return WithSlash(s.serverOverride);
  return WithSlash(s.isTest ? s.serverTest : s.serverProduction);
}

std::string ConstantsTool::GeneralBaseUrl() {
  const Settings& s = S();
  if (!s.generalOverride.empty()) return WithSlash(s.generalOverride);
  return WithSlash(s.isTest ? s.generalTest : s.generalProduction);
}

const std::string& ConstantsTool::AuthKey() { return S().authKey; }
const std::string& ConstantsTool::BundleId() { return S().bundleId; }
const std::array<std::string, 2>& ConstantsTool::AttributionKeys() { return S().attributionKeys; }
std::string ConstantsTool::RewardAdUnits() { return S().isTest ? S().rewardAdUnitTest : S().rewardAdUnitProduction; }
const std::string& ConstantsTool::CrashReporterAppId() { return S().crashReporterAppId; }
const std::array<std::string, 2>& ConstantsTool::AdServiceKeys() { return S().adServiceKeys; }
std::string ConstantsTool::OfferwallAppKey() { return S().isTest ? S().offerwallTest : S().offerwallProduction; }
const std::string& ConstantsTool::GeneralAppKey() { return S().generalAppKey; }
const std::string& ConstantsTool::GeneralSecretKey() { return S().generalSecretKey; }
const std::string& ConstantsTool::SupportEmail() { return S().supportEmail; }
// The search for "/" starts after "://", otherwise it would stop at the slashes of the scheme.
// With the scheme "http" the mark is at 4 and the search starts at 7, so the cut falls right after
// the host and port. A server address without a scheme gives an empty result.
std::string ConstantsTool::PagesHost() {
  if (!S().pagesHost.empty()) return S().pagesHost;
  const std::string server = ServerURL();
  const size_t scheme = server.find("://");
  if (scheme == std::string::npos) return {};
  return server.substr(0, server.find('/', scheme + 3));
}
const std::string& ConstantsTool::CaFile() { return S().caFile; }
void ConstantsTool::SetCaFile(const std::string& path) { S().caFile = path; }

}  // namespace bd
