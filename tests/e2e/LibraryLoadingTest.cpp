// Which libraries a run of the real program loads: a headless run needs neither SDL (with the
// fifty libraries behind it) nor libcurl; a run that draws loads the SDL module when it needs it.
// And whether OpenSSL was initialised at all: its configuration is made to load OpenSSL's
// legacy provider, a module of its own, which shows in the list the moment OpenSSL starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "e2e/ClientProcess.h"
#include "engine/render/PngCodec.h"

namespace bd::test {
namespace {

namespace fs = std::filesystem;

class LibraryLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("bd_libs_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The file names of every library the dynamic linker loaded for one run (its own report).
  std::set<std::string> LoadedBy(std::vector<std::string> args, const std::string& program = "bladeduel") {
    const fs::path report = dir / "ld";
    const fs::path opensslConfig = dir / "openssl.cnf";
    std::ofstream(opensslConfig) << "openssl_conf = openssl_init\n[openssl_init]\nproviders = providers\n"
                                    "[providers]\ndefault = default_sect\nlegacy = legacy_sect\n"
                                    "[default_sect]\nactivate = 1\n[legacy_sect]\nactivate = 1\n";
    ::setenv("LD_DEBUG", "files", 1);
    ::setenv("LD_DEBUG_OUTPUT", report.c_str(), 1);
    ::setenv("OPENSSL_CONF", opensslConfig.c_str(), 1);
    int status;
    {
      ClientProcess client(program, std::move(args));
      status = client.Wait(std::chrono::seconds(120));
    }
    ::unsetenv("LD_DEBUG");
    ::unsetenv("LD_DEBUG_OUTPUT");
    ::unsetenv("OPENSSL_CONF");
    EXPECT_EQ(status, 0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        auto at = line.find("file=");
        if (at == std::string::npos) continue;
        std::string file = line.substr(at + 5, line.find(' ', at) - at - 5);
        names.insert(fs::path(file).filename().string());
      }
      fs::remove(entry.path());
    }
    return names;
  }
  static bool AnyStartsWith(const std::set<std::string>& names, const std::string& prefix) {
    for (const auto& n : names)
      if (n.rfind(prefix, 0) == 0) return true;
    return false;
  }
  fs::path dir;
};

TEST_F(LibraryLoadingTest, AHeadlessRunLoadsNeitherSdlNorCurl) {
  auto names = LoadedBy({"--headless", "--bot", "--json", "--frames", "240", "--data-dir", (dir / "data").string()});
  ASSERT_TRUE(AnyStartsWith(names, "libsqlite3")) << "the report lists the libraries loaded";
  for (const char* lib : {"libSDL2", "bladeduel-sdl", "libcurl", "libX11", "libpulse", "libfreetype"})
    EXPECT_FALSE(AnyStartsWith(names, lib)) << lib;
  // The embedded server's HTTP library asks for OpenSSL as it loads; the client never serves
  // TLS and hashes with its own code, so OpenSSL is never started.
  EXPECT_FALSE(AnyStartsWith(names, "legacy.so")) << "OpenSSL was initialised";
}

// The stand-alone server keeps OpenSSL started as its HTTP library loads (it may serve TLS); this
// is also what shows the probe above works.
TEST_F(LibraryLoadingTest, TheStandAloneServerStartsOpenSsl) {
  auto names = LoadedBy({"--help"}, "bladeduel-server");
  EXPECT_TRUE(AnyStartsWith(names, "libssl"));
  EXPECT_TRUE(AnyStartsWith(names, "legacy.so"));
}

TEST_F(LibraryLoadingTest, AScreenshotLoadsTheSdlModuleAndWritesAPng) {
  const fs::path shot = dir / "shot.png";
  auto names = LoadedBy({"--headless", "--json", "--frames", "30", "--data-dir", (dir / "data").string(), "--screenshot",
                         shot.string(), "--width", "270", "--height", "480"});
  EXPECT_TRUE(AnyStartsWith(names, "bladeduel-sdl"));
  EXPECT_TRUE(AnyStartsWith(names, "libSDL2-2.0"));
  EXPECT_FALSE(AnyStartsWith(names, "libSDL2_image")) << "PNG is ours";
  EXPECT_FALSE(AnyStartsWith(names, "libcurl"));
  auto picture = engine::PngCodec::Load(shot.string());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 270);
  EXPECT_EQ(picture->height(), 480);
}

}  // namespace
}  // namespace bd::test
