#pragma once
#include <string>

namespace bd {

// The crash-report service: set-up, handled-error reports and the unhandled-exception handler.
// Callers must keep secrets (tokens, card data, client secrets) out of what they report.
class ICrashReporter {
 public:
  virtual ~ICrashReporter() = default;
  virtual void SetDebugMode(bool on) = 0;
  virtual void Init(const std::string& appId) = 0;
  virtual void EnableExceptionHandler() = 0;
  virtual void ReportHandledError(const std::string& message, const std::string& detail) = 0;
};

}  // namespace bd
