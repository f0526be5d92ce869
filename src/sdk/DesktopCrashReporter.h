#pragma once
#include <string>

#include "sdk/ICrashReporter.h"

namespace bd {

// Desktop stand-in of the crash reporter: set-up calls and handled errors become lines of
// crashes.jsonl; the unhandled-exception handler records what escaped before the process ends.
class DesktopCrashReporter : public ICrashReporter {
 public:
  void SetDebugMode(bool on) override;
  void Init(const std::string& appId) override;
  void EnableExceptionHandler() override;
  void ReportHandledError(const std::string& message, const std::string& detail) override;

 private:
  std::string appId_;
};

}  // namespace bd
