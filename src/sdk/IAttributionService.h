#pragma once
#include <string>

namespace bd {

// The install-attribution service. Its conversion data arrives later as the message
// "onConversionDataSuccess" (JSON text) to the scene object named at InitSDK.
class IAttributionService {
 public:
  virtual ~IAttributionService() = default;
  virtual void SetAppsFlyerKey(const std::string& devKey) = 0;
  virtual void SetAppID(const std::string& appId) = 0;
  virtual void InitSDK(const std::string& devKey, const std::string& callbackObjectName) = 0;
  virtual void SetIsDebug(bool on) = 0;
  // The install id; empty while the service has none.
  virtual std::string GetAppsFlyerId() = 0;
};

}  // namespace bd
