#pragma once
#include <string>

#include "sdk/IAttributionService.h"

namespace bd {

// Desktop stand-in of the attribution SDK. It issues an install id on first use and keeps it
// (with the install time) in the preference store, so it stays the same across runs; the first
// InitSDK of the process delivers the conversion data of an organic install to the callback
// object `kConversionDelay` real seconds later, once. Calls are recorded in attribution.jsonl;
// developer keys are recorded only as set or not.
class DesktopAttributionService : public IAttributionService {
 public:
  static constexpr float kConversionDelay = 0.5f;
  static constexpr const char* kIdKey = "sdk.attribution.install_id";
  static constexpr const char* kInstallTimeKey = "sdk.attribution.install_time";

  void SetAppsFlyerKey(const std::string& devKey) override;
  void SetAppID(const std::string& appId) override;
  void InitSDK(const std::string& devKey, const std::string& callbackObjectName) override;
  void SetIsDebug(bool on) override;
  std::string GetAppsFlyerId() override { return installId_; }

  // The conversion data this install reports.
  std::string ConversionDataJson() const;

 private:
  void LoadOrIssueId();

  std::string installId_;
  std::string installTime_;
  std::string appId_;
  bool firstLaunch_ = false;
  bool conversionSent_ = false;
};

}  // namespace bd
