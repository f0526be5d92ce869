/*
 * Runs a table of JSON texts through the upgrade check and then the parser, counting login starts
 * through a callback that stands in for the real login.
 */
#include <gtest/gtest.h>

#include "startup/UpgradeExtension.h"

namespace bd {
namespace {

using Json = nlohmann::ordered_json;

class UpgradeExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UpgradeExtension::SetLoginStarter([this] { ++logins; });
  }
  // The callback captures this fixture, so it is cleared before the fixture is destroyed;
  // otherwise a later call would use a dangling pointer.
  void TearDown() override { UpgradeExtension::SetLoginStarter(nullptr); }
  int logins = 0;
};

TEST_F(UpgradeExtensionTest, OnlyUpgradeZeroStartsTheLogin) {
  struct Case {
    const char* data;
    bool exists;
    bool parsed;
    int logins;
  };
  const Case cases[] = {
      {R"({"upgrade":0})", true, true, 1},
      {R"({"upgrade":0,"url":"","version":"1.0"})", true, true, 1},
      {R"({"upgrade":"0"})", true, true, 1},  // numeric text reads as the number
      {R"({"upgrade":null})", true, true, 1},  // null reads as the default 0
      {R"({"upgrade":1,"url":"https://example.invalid/app"})", true, true, 0},
      {R"({"upgrade":2})", true, true, 0},
      {R"({"upgrade":3,"version":"2.0"})", true, true, 0},
      {R"({"url":"x"})", false, false, 0},
      {R"({})", false, false, 0},
      {R"([1,2])", false, false, 0},
      {R"(null)", false, false, 0},
  };
  for (const Case& c : cases) {
    // All rows share one fixture, so without this reset the first row's login would be counted
    // again in the second.
    logins = 0;
    Json data = Json::parse(c.data);
    EXPECT_EQ(UpgradeExtension::IsExistUpgradeData(data), c.exists) << c.data;
    EXPECT_EQ(UpgradeExtension::ParseUpgradeData(data), c.parsed) << c.data;
    // Read after both calls, so a login started by either one counts; {"upgrade":2} must parse yet
    // leave 0.
    EXPECT_EQ(logins, c.logins) << c.data;
  }
}

}  // namespace
}  // namespace bd
