/*
 * Journals crash-reporter calls and installs a process-wide terminate handler that records the
 * escaping exception before the process ends. The handler is a free function, so it works without
 * a reporter object and its record carries no app id.
 */
#include "sdk/DesktopCrashReporter.h"

#include <cstdlib>
#include <exception>

#include "sdk/SdkJournal.h"

namespace bd {

namespace {

// The handler OnTerminate replaced, called after the record is written; null until installation.
std::terminate_handler g_previous = nullptr;

void OnTerminate() {
  std::string what = "unknown";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = ex.what();
    } catch (...) {
      what = "non-standard exception";
    }
  } else {
    what = "terminate without an exception";
  }
  SdkJournal::Append(SdkJournal::kCrashFile, {{"call", "unhandled"}, {"message", what}});
  if (g_previous) g_previous();
  // A terminate handler must not return, so this ends the process when there is no previous
  // handler or it comes back.
  std::abort();
}

}  // namespace

void DesktopCrashReporter::SetDebugMode(bool on) {
  SdkJournal::Append(SdkJournal::kCrashFile, {{"call", "set_debug"}, {"on", on}});
}

void DesktopCrashReporter::Init(const std::string& appId) {
  appId_ = appId;
  SdkJournal::Append(SdkJournal::kCrashFile, {{"call", "init"}, {"app_id", appId}});
}

void DesktopCrashReporter::EnableExceptionHandler() {
  std::terminate_handler current = std::get_terminate();
  // Without this check a second call would store OnTerminate as its own predecessor, and it would
  // call itself endlessly.
  if (current != &OnTerminate) {
    g_previous = current;
    std::set_terminate(&OnTerminate);
  }
  SdkJournal::Append(SdkJournal::kCrashFile, {{"call", "exception_handler"}});
}

void DesktopCrashReporter::ReportHandledError(const std::string& message, const std::string& detail) {
  SdkJournal::Append(SdkJournal::kCrashFile,
                     {{"call", "handled_error"}, {"app_id", appId_}, {"message", message}, {"detail", detail}});
}

}  // namespace bd
