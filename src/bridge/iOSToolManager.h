#pragma once
#include <functional>
#include <string>
#include <vector>

#include "bridge/STPCardParams.h"
#include "bridge/iOSBaseManager.h"

namespace bd {

// Device queries, the contact mail and card payments through the device's payment SDK.
// Payment results come back as messages; any number of handlers can wait for each outcome.
class iOSToolManager : public iOSBaseManager<iOSToolManager> {
 public:
  std::vector<std::function<void()>> m_callback_PaypalSucceeded;
  std::vector<std::function<void()>> m_callback_PaypalFailed;

  void Setup() override {}

  static std::string IOSGetLanguage();
  static std::string IOSGetUDID();
  static std::string IOSGetTimeZone();
  static std::string IOSGetDeviceInfo();
  static bool IOSIsFullSecreen();
  static bool IOSIsSystemAvailable(const std::string& version);
  static void IOSContactUS(const std::string& mail, const std::string& subject, const std::string& body);
  // The record holds the card and the client secret: it goes to native code and nowhere else.
  static void IOSPaypalPay(const STPCardParams& params);

  void RegistPaypalSucCallBack(std::function<void()> callback) { m_callback_PaypalSucceeded.push_back(std::move(callback)); }
  void RegistPaypalFailCallBack(std::function<void()> callback) { m_callback_PaypalFailed.push_back(std::move(callback)); }

  // Messages from native code.
  void OniOSPaypalSucceeded(const std::string& paymentIntentJson);
  void OniOSPaypalFailed(const std::string& error);
  void OniOSPaypalCancled(const std::string& text);

  bool OnNativeMessage(const std::string& method, const std::string& text) override;

 private:
  static void CallAll(const std::vector<std::function<void()>>& handlers);
};

}  // namespace bd
