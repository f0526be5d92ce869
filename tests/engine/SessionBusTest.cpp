// Finding the desktop's session bus, and keeping libdbus from launching a private one when there
// is none, only for as long as asked.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/platform/SessionBus.h"
#include "support/FreshDir.h"
#include "support/SavedVariable.h"

namespace {

namespace fs = std::filesystem;
using bd::engine::SessionBus;

// Points XDG_RUNTIME_DIR at an empty folder and unsets the address, so the bus of the desktop
// running the tests is not found. Both variables are saved when the fixture is built, before SetUp
// changes them.
class SessionBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime = bd::test::FreshDir("bd_bus_");
    ::unsetenv(SessionBus::kAddressVariable);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  void TearDown() override {
    // A socket_ of -1 means the test made none. Closing a bound socket leaves its file behind;
    // remove_all takes that away.
    if (socket_ >= 0) ::close(socket_);
    fs::remove_all(runtime);
  }
  // A listening socket at `$XDG_RUNTIME_DIR/bus`, as a user bus has.
  void MakeBusSocket() {
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = (runtime / "bus").string();
    // sun_path is a fixed array, and the copy below takes size() + 1 bytes, so the path must be
    // strictly shorter to leave room for the ending null.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  // Keeps an unset variable (nullopt) apart from one set to an empty string, which the tests treat
  // differently.
  static std::optional<std::string> Address() {
    const char* v = std::getenv(SessionBus::kAddressVariable);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  bd::test::SavedVariable savedAddress{SessionBus::kAddressVariable};
  bd::test::SavedVariable savedRuntime{"XDG_RUNTIME_DIR"};
  fs::path runtime;
  int socket_ = -1;
};

TEST_F(SessionBusTest, ABusIsAnAddressOrTheUserBusSocket) {
  EXPECT_FALSE(SessionBus::Exists()) << "an empty runtime folder";
  std::ofstream(runtime / "bus") << "a plain file is no bus";
  EXPECT_FALSE(SessionBus::Exists());
  // bind fails when its path already exists, so the plain file has to go first.
  fs::remove(runtime / "bus");
  MakeBusSocket();
  EXPECT_TRUE(SessionBus::Exists());
  ::unsetenv("XDG_RUNTIME_DIR");
  // The socket file is still there, but the path to it comes from the variable.
  EXPECT_FALSE(SessionBus::Exists()) << "no runtime folder at all";
  ::setenv(SessionBus::kAddressVariable, "unix:path=/run/user/1000/bus", 1);
  EXPECT_TRUE(SessionBus::Exists());
  ::setenv(SessionBus::kAddressVariable, "", 1);
  EXPECT_FALSE(SessionBus::Exists()) << "an empty address names no bus";
}

TEST_F(SessionBusTest, WithoutABusTheAddressRefusesOnlyWhileAskedAndIsUnsetAgain) {
  {
    SessionBus::NoAutolaunch guard;
    EXPECT_TRUE(guard.active());
    EXPECT_EQ(Address(), std::string(SessionBus::kNoBusAddress));
  }
  // Programs started later (the browser) look for a bus on their own.
  EXPECT_EQ(Address(), std::nullopt);
}

TEST_F(SessionBusTest, ADesktopWithABusOrAPlayersValueIsLeftAlone) {
  struct Case {
    const char* what;
    std::optional<std::string> address;
    bool userSocket;
  };
  // The empty address names no bus, yet the guard must stay inactive, because a set variable is
  // the player's choice. The socket row comes last since its socket stays until TearDown; earlier,
  // it would give the other rows a bus as well.
  const Case cases[] = {
      {"an address", "unix:path=/run/user/1000/bus", false},
      {"an empty address the player set", "", false},
      {"the user bus socket", std::nullopt, true},
  };
  for (const Case& c : cases) {
    if (c.address) ::setenv(SessionBus::kAddressVariable, c.address->c_str(), 1);
    else ::unsetenv(SessionBus::kAddressVariable);
    if (c.userSocket && socket_ < 0) MakeBusSocket();
    {
      SessionBus::NoAutolaunch guard;
      EXPECT_FALSE(guard.active()) << c.what;
      EXPECT_EQ(Address(), c.address) << c.what;
    }
    EXPECT_EQ(Address(), c.address) << c.what;
  }
}

}  // namespace
