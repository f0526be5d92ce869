/*
 * Connects the game to device services and card payments on the native platform. Queries return
 * their answer directly, while IOSPaypalPay only starts a payment; its outcome arrives later
 * through OnNativeMessage. That looks up the handler by name, and the handler logs the outcome and
 * runs one of the two callback lists through CallAll.
 */
#include "bridge/iOSToolManager.h"

#include <map>

#include "bridge/ContactUSParams.h"
#include "bridge/INativePlatform.h"
#include "bridge/STPPaymentIntent.h"
#include "util/GameLog.h"

namespace bd {

std::string iOSToolManager::IOSGetLanguage() { return INativePlatform::Current().GetLanguage(); }
std::string iOSToolManager::IOSGetUDID() { return INativePlatform::Current().GetUDID(); }
std::string iOSToolManager::IOSGetTimeZone() { return INativePlatform::Current().GetTimeZone(); }
std::string iOSToolManager::IOSGetDeviceInfo() { return INativePlatform::Current().GetDeviceInfo(); }
bool iOSToolManager::IOSIsFullSecreen() { return INativePlatform::Current().IsFullScreen(); }
bool iOSToolManager::IOSIsSystemAvailable(const std::string& version) {
  return INativePlatform::Current().IsSystemAvailable(version);
}

void iOSToolManager::IOSContactUS(const std::string& mail, const std::string& subject, const std::string& body) {
  // The braces fill the record by position, so the order mail, subject, body matters.
  ContactUSParams p{mail, subject, body};
  INativePlatform::Current().ContactUS(p.ToJson().dump());
}

void iOSToolManager::IOSPaypalPay(const STPCardParams& params) {
  INativePlatform::Current().PaypalPay(params.ToJson().dump());
}

// Runs the handlers in the order they were registered and skips empty ones, which would throw if
// called. They are not removed, so each stays in its list and runs again on the next payment with
// that outcome.
void iOSToolManager::CallAll(const std::vector<std::function<void()>>& handlers) {
  // A handler may add another; it runs from the next message on.
  auto copy = handlers;
  for (auto& h : copy)
    if (h) h();
}

void iOSToolManager::OniOSPaypalSucceeded(const std::string& paymentIntentJson) {
  // The record only feeds the log line. The message itself announces the success, so the handlers
  // run whether or not its text can be parsed.
  auto j = nlohmann::ordered_json::parse(paymentIntentJson, nullptr, false);
  if (j.is_object())
    GameLog::Log(">>>>>OniOSPaypalSucceeded, amount: " + std::to_string(STPPaymentIntent::FromJson(j).amount));
  else
    GameLog::Alert(">>>>>OniOSPaypalSucceeded: the payment record is no JSON object");
  CallAll(m_callback_PaypalSucceeded);
}

void iOSToolManager::OniOSPaypalFailed(const std::string& error) {
  GameLog::Log(">>>>>OniOSPaypalFailed: " + error);
  CallAll(m_callback_PaypalFailed);
}

void iOSToolManager::OniOSPaypalCancled(const std::string&) {
  GameLog::Log(">>>>>OniOSPaypalCancled");
  // A cancelled payment has no list of its own: whoever waits for a failure hears of it too,
  // without being told which of the two happened.
  CallAll(m_callback_PaypalFailed);
}

bool iOSToolManager::OnNativeMessage(const std::string& method, const std::string& text) {
  using Handler = void (iOSToolManager::*)(const std::string&);
  static const std::map<std::string, Handler> handlers = {
      {"OniOSPaypalSucceeded", &iOSToolManager::OniOSPaypalSucceeded},
      {"OniOSPaypalFailed", &iOSToolManager::OniOSPaypalFailed},
      {"OniOSPaypalCancled", &iOSToolManager::OniOSPaypalCancled},
  };
  auto it = handlers.find(method);
  // False tells the caller that this component has no handler for the name; true means one ran,
  // whatever it made of the text.
  if (it == handlers.end()) return false;
  (this->*(it->second))(text);
  return true;
}

}  // namespace bd
