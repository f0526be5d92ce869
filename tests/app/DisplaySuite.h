#pragma once
// One virtual X display (Xvfb) shared by the tests of a suite, of the given screen size. A test
// is skipped where Xvfb is not installed and fails where it did not start.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/VirtualDisplay.h"

namespace bd::test {

template <int Width, int Height>
class DisplaySuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
    if (VirtualDisplay::Available()) display = std::make_unique<VirtualDisplay>(screen.c_str());
  }
  static void TearDownTestSuite() { display.reset(); }
  // Derived SetUps call this first and return when the test was skipped or failed.
  void SetUp() override {
    if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
  }
  bool Ready() const { return !IsSkipped() && !HasFailure(); }

  static inline std::unique_ptr<VirtualDisplay> display;
};

}  // namespace bd::test
