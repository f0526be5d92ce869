/*
 * Plays the attribution service locally: InitSDK loads or issues the install id, journals the call
 * and, the first time, posts organic conversion data to the named callback object. The id stays
 * empty until InitSDK has run, so GetAppsFlyerId has nothing to give before that. With a
 * preference store, the id and install time carry over to later runs.
 */
#include "sdk/DesktopAttributionService.h"

#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "bridge/NativeMessageQueue.h"
#include "engine/platform/PreferenceStore.h"
#include "sdk/SdkJournal.h"
#include "util/GameLog.h"

namespace bd {

namespace {

// "<ms since 1970>-<19 random digits>", the shape of the vendor's install ids.
std::string NewInstallId(int64_t nowMs) {
  std::string digits;
  unsigned char bytes[19];
  randombytes_buf(bytes, sizeof bytes);
  // Each random byte is reduced to one decimal digit: 137 gives '7'.
  for (unsigned char b : bytes) digits.push_back(static_cast<char>('0' + b % 10));
  return std::to_string(nowMs) + "-" + digits;
}

// Formats UTC time with milliseconds: 1500 gives "1970-01-01 00:00:01.500".
std::string UtcText(int64_t nowMs) {
  std::time_t secs = static_cast<std::time_t>(nowMs / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03d", buf, static_cast<int>(nowMs % 1000));
  return out;
}

}  // namespace

void DesktopAttributionService::LoadOrIssueId() {
  // A repeated InitSDK keeps the id and the first-launch flag of the first one.
  if (!installId_.empty()) return;
  auto* store = engine::PreferenceStore::Current();
  // An id stored as empty text counts as missing, so a new one is issued.
  if (store && store->HasKey(kIdKey) && !store->GetString(kIdKey).empty()) {
    installId_ = store->GetString(kIdKey);
    installTime_ = store->GetString(kInstallTimeKey);
    firstLaunch_ = false;
    return;
  }
  int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // Id and install time come from the same clock reading, so the id's prefix matches the stored
  // time.
  installId_ = NewInstallId(nowMs);
  installTime_ = UtcText(nowMs);
  firstLaunch_ = true;
  if (store) {
    store->SetString(kIdKey, installId_);
    store->SetString(kInstallTimeKey, installTime_);
  } else {
    GameLog::Alert("attribution: no preference store, the install id lasts this run only");
  }
}

void DesktopAttributionService::SetAppsFlyerKey(const std::string& devKey) {
  // The key itself stays out of the journal, which is plain text on disk.
  SdkJournal::Append(SdkJournal::kAttributionFile, {{"call", "set_dev_key"}, {"dev_key_set", !devKey.empty()}});
}

void DesktopAttributionService::SetAppID(const std::string& appId) {
  appId_ = appId;
  SdkJournal::Append(SdkJournal::kAttributionFile, {{"call", "set_app_id"}, {"app_id", appId}});
}

void DesktopAttributionService::SetIsDebug(bool on) {
  SdkJournal::Append(SdkJournal::kAttributionFile, {{"call", "set_debug"}, {"on", on}});
}

std::string DesktopAttributionService::ConversionDataJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["is_first_launch"] = firstLaunch_;
  j["install_time"] = installTime_;
  j["af_status"] = "Organic";
  j["af_message"] = "organic install";
  return j.dump();
}

void DesktopAttributionService::InitSDK(const std::string& devKey, const std::string& callbackObjectName) {
  LoadOrIssueId();
  SdkJournal::Append(SdkJournal::kAttributionFile, {{"call", "init"},
                                                     {"dev_key_set", !devKey.empty()},
                                                     {"callback_object", callbackObjectName},
                                                     {"install_id", installId_},
                                                     {"first_launch", firstLaunch_}});
  if (conversionSent_) return;
  // Set before posting, so further InitSDK calls are journalled but send no second message, even
  // while the first is still waiting.
  conversionSent_ = true;
  // The text is built now and captured by value, so the delayed task does not touch this object,
  // and it reports the state at the time of InitSDK.
  std::string data = ConversionDataJson();
  NativeMessageQueue::Current().Post(
      [callbackObjectName, data] {
        SdkJournal::Append(SdkJournal::kAttributionFile, {{"call", "conversion_data"}, {"data", data}});
        NativeMessageQueue::Deliver(callbackObjectName, "onConversionDataSuccess", data);
      },
      kConversionDelay, true);
}

}  // namespace bd
