#include <malloc.h>

#include "app/App.h"
#include "app/AppOptions.h"
#include "app/report/BalanceReport.h"
#include "replay/ReplayWorker.h"

int main(int argc, char** argv) {
  // The embedded server replays games in worker processes of this program.
  if (bd::server::ReplayWorker::Requested(argc, argv)) return bd::server::ReplayWorker::Run();
  // Textures, surfaces and the renderer's temporaries are mostly 64 kB and up. Mapped on their
  // own they go back to the system when freed; glibc's default would raise the threshold after
  // the first such free and keep them in a heap that does not shrink. A windowed match peaks
  // some 3 MB lower this way.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  auto parsed = bd::ParseAppOptions(argc, argv);
  if (!parsed.options) return parsed.exitCode;
  if (!parsed.options->report.empty()) {
    bd::report::ReportSettings report;
    report.dir = parsed.options->report;
    return bd::report::RunBalanceReport(report);
  }
  bd::App app(*parsed.options);
  return app.Run();
}
