#include "app/App.h"
#include "app/AppOptions.h"

int main(int argc, char** argv) {
  auto parsed = bd::ParseAppOptions(argc, argv);
  if (!parsed.options) return parsed.exitCode;
  bd::App app(*parsed.options);
  return app.Run();
}
