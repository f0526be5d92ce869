// Settings: the shipped file, environment overrides and the --server option; nothing compiled in.
#include <gtest/gtest.h>

#include <cstdlib>

#include "NetTestSupport.h"
#include "engine/platform/Resources.h"
#include "net/ConstantsTool.h"

namespace bd::test {
namespace {

// Both the settings and the environment variables outlive a single test, so TearDown clears the
// two together.
class ConstantsToolTest : public ::testing::Test {
 protected:
  void SetUp() override { ConstantsTool::Reset(); }
  void TearDown() override {
    // A variable newly set by a test has to be added to this list, or its value leaks into later
    // tests of the same process. Unsetting one that was never set does no harm.
    for (const char* v : {"BLADEDUEL_AUTH_KEY", "BLADEDUEL_SERVER", "BLADEDUEL_ANALYTICS", "BLADEDUEL_SERVER_URL_TEST",
                          "BLADEDUEL_CA_FILE"})
      ::unsetenv(v);
    ConstantsTool::Reset();
  }
};

TEST_F(ConstantsToolTest, ShippedSettingsTalkToTheLocalReferenceServer) {
  ASSERT_TRUE(ConstantsTool::Load());
  EXPECT_TRUE(ConstantsTool::IsTest());
  EXPECT_EQ(ConstantsTool::AuthKey(), WireVectors()["auth_key"].get<std::string>());
  EXPECT_EQ(ConstantsTool::AuthKey().size(), 32u);
  std::string base = ConstantsTool::ServerURL();
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;
  EXPECT_EQ(base.substr(base.size() - 5), "/api/");
  EXPECT_EQ(ConstantsTool::GeneralBaseUrl().back(), '/');
  EXPECT_EQ(ConstantsTool::GeneralAppKey(), WireVectors()["analytics_app_key"].get<std::string>());
  EXPECT_EQ(ConstantsTool::BundleId(), "com.bladeduel.game");
  EXPECT_EQ(ConstantsTool::AttributionKeys()[0].size(), 22u);
  EXPECT_EQ(ConstantsTool::CrashReporterAppId().size(), 10u);
  EXPECT_EQ(ConstantsTool::RewardAdUnits().size(), 32u);
  // ServerVersion is compared by its characters; EXPECT_EQ on C strings would compare pointers.
  EXPECT_STREQ(ConstantsTool::ServerVersion, "1");
}

TEST_F(ConstantsToolTest, EnvironmentAndOptionOverrideTheFile) {
  ::setenv("BLADEDUEL_AUTH_KEY", "Zz9Zz9Zz9Zz9Zz9Zz9Zz9Zz9Zz9Zz9Zz", 1);
  ::setenv("BLADEDUEL_SERVER", "http://127.0.0.1:9/api", 1);
  ::setenv("BLADEDUEL_ANALYTICS", "http://127.0.0.1:10/analytics/", 1);
  // Load reads the file first and lays the environment over it, so the variables must be set
  // before this call.
  ConstantsTool::Load();
  EXPECT_EQ(ConstantsTool::AuthKey(), "Zz9Zz9Zz9Zz9Zz9Zz9Zz9Zz9Zz9Zz9Zz");
  EXPECT_EQ(ConstantsTool::ServerURL(), "http://127.0.0.1:9/api/");  // the missing "/" is added
  EXPECT_EQ(ConstantsTool::GeneralBaseUrl(), "http://127.0.0.1:10/analytics/");
  // A direct call comes last and wins over the environment, giving the order file, environment,
  // option.
  ConstantsTool::SetServerURL("http://127.0.0.1:11/api/");
  EXPECT_EQ(ConstantsTool::ServerURL(), "http://127.0.0.1:11/api/");
}

TEST_F(ConstantsToolTest, ExtraAuthorityFileFromTheFileTheEnvironmentOrTheOption) {
  ASSERT_TRUE(ConstantsTool::Load());
  EXPECT_EQ(ConstantsTool::CaFile(), "");  // the shipped settings trust the system's only
  ConstantsTool::Apply(nlohmann::ordered_json{{"ca_file", "/etc/bladeduel/ca.pem"}});
  EXPECT_EQ(ConstantsTool::CaFile(), "/etc/bladeduel/ca.pem");
  ::setenv("BLADEDUEL_CA_FILE", "/opt/ca.pem", 1);
  // Variables are read only when this runs or during a load, so the setenv above has no effect on
  // its own.
  ConstantsTool::ApplyEnvironment();
  EXPECT_EQ(ConstantsTool::CaFile(), "/opt/ca.pem");
  ConstantsTool::SetCaFile("/run/ca.pem");
  EXPECT_EQ(ConstantsTool::CaFile(), "/run/ca.pem");
}

// Every shipped address that leaves this machine is an https one.
TEST_F(ConstantsToolTest, ShippedProductionAddressesUseTls) {
  ASSERT_TRUE(ConstantsTool::Load());
  // Apply changes only the members it is given. The addresses from Load stay in place, and just
  // the choice between test and production flips.
  ConstantsTool::Apply(nlohmann::ordered_json{{"is_test", false}});
  for (const std::string& address : {ConstantsTool::ServerURL(), ConstantsTool::GeneralBaseUrl()})
    EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
}

TEST_F(ConstantsToolTest, ProductionBaseWhenNotATestBuild) {
  // Both bases are present, so the result depends on is_test alone and not on which address
  // happens to be filled in.
  ConstantsTool::Apply(nlohmann::ordered_json{{"is_test", false},
                                              {"server_url_test", "http://127.0.0.1:1/api/"},
                                              {"server_url_production", "https://prod.invalid/api/"}});
  EXPECT_EQ(ConstantsTool::ServerURL(), "https://prod.invalid/api/");
}

TEST_F(ConstantsToolTest, WithoutASettingsFileNoKeyExists) {
  std::string root = engine::Resources::Root();
  engine::Resources::SetRoot("/nonexistent-bd-assets");
  LogCapture log;
  EXPECT_FALSE(ConstantsTool::Load());
  // The root is restored before the checks so that later tests find their assets. The reads below
  // still come back empty, which shows that a failed Load is not retried by the next read.
  engine::Resources::SetRoot(root);
  EXPECT_TRUE(ConstantsTool::AuthKey().empty());
  EXPECT_TRUE(ConstantsTool::ServerURL().empty());
  EXPECT_TRUE(log.Contains("auth_key"));
  // The log may name the missing setting but must not contain the key's value.
  EXPECT_FALSE(log.Contains(WireVectors()["auth_key"].get<std::string>()));
}

// The terms and privacy links follow the game server in use unless a pages host is set.
TEST_F(ConstantsToolTest, PagesHostIsTheServerInUseUnlessSet) {
  ASSERT_TRUE(ConstantsTool::Load());
  ConstantsTool::SetServerURL("http://127.0.0.1:43117/api/");
  EXPECT_EQ(ConstantsTool::PagesHost(), "http://127.0.0.1:43117") << "the shipped settings name no other host";
  struct Case {
    const char* pagesHost;
    const char* server;
    const char* expected;
  };
  const Case cases[] = {
      {"", "https://games.example.com/api/", "https://games.example.com"},
      {"", "http://10.0.0.5:9000/api/", "http://10.0.0.5:9000"},
      {"", "", ""},
      {"", "no-scheme/api/", ""},
      {"https://pages.example.com", "http://127.0.0.1:1/api/", "https://pages.example.com"},
  };
  for (const Case& c : cases) {
    // Each row starts from empty settings, so no value from the previous row can influence it.
    ConstantsTool::Reset();
    ConstantsTool::Apply(nlohmann::ordered_json{{"pages_host", c.pagesHost}, {"server_url", c.server}});
    EXPECT_EQ(ConstantsTool::PagesHost(), c.expected) << c.pagesHost << " / " << c.server;
  }
}

TEST_F(ConstantsToolTest, FirstReadLoadsTheSettings) {
  // Asking whether settings are loaded must not load them itself; the AuthKey read on the next
  // line is what triggers it.
  EXPECT_FALSE(ConstantsTool::Loaded());
  EXPECT_FALSE(ConstantsTool::AuthKey().empty());
  EXPECT_TRUE(ConstantsTool::Loaded());
}

}  // namespace
}  // namespace bd::test
