// The bladeduel-server program itself: its options, its maintenance switch and a clean stop on
// SIGTERM and SIGINT.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <map>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "GameServer.h"
#include "analytics/AnalyticsSignature.h"
#include "http/HttpLib.h"
#include "net/ConstantsTool.h"
#include "support/LegalPages.h"
#include "support/ServerProcess.h"
#include "support/TestDatabase.h"

namespace {

using bd::test::Launch;
using bd::test::Process;
using bd::test::StopWith;

// Returns null when no response came at all. A body that is not JSON gives a discarded value
// instead of an exception, because parse is told not to throw.
nlohmann::json GetJson(int port, const std::string& target) {
  httplib::Client cli("127.0.0.1", port);
  auto r = cli.Get(target.c_str());
  if (!r) return nullptr;
  return nlohmann::json::parse(r->body, nullptr, false);
}

// Keeps each test's data in a temporary directory named after the process id, so test programs
// running side by side do not share one.
class ServerProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("bd-server-proc-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    // Make returns what the server is launched with. It need not be the path of a file, since the
    // tests can also run against a database server.
    db_ = database_.Make((dir_ / "server.db").string());
  }
  void TearDown() override {
    // The database is dropped before the directory that may hold its file is removed.
    database_.Drop();
    std::filesystem::remove_all(dir_);
  }
  std::string Db() const { return db_; }
  std::filesystem::path dir_;
  bd::server::test::TestDatabase database_;
  std::string db_;
};

// The second argument of Launch turns maintenance on. The request is unsigned, yet it is answered
// with code 1 and not with the 1001 that an unsigned request gets in normal service.
TEST_F(ServerProcess, MaintenanceSwitchAnswersCode1AndSigtermStopsCleanly) {
  Process p = Launch(Db(), true);
  ASSERT_GT(p.pid, 0) << "bladeduel-server is not built in " << BD_BIN_DIR;
  ASSERT_GT(p.port, 0);
  const nlohmann::json reply = GetJson(p.port, "/api/upgrade/check");
  EXPECT_EQ(reply["code"], 1);
  // The expected 0 is the program's exit status, so ending by the signal itself would not pass as
  // a clean stop.
  EXPECT_EQ(StopWith(p, SIGTERM), 0);
}

TEST_F(ServerProcess, ServesAndSigintStopsCleanlyKeepingTheDatabase) {
  Process p = Launch(Db(), false);
  ASSERT_GT(p.pid, 0) << "bladeduel-server is not built in " << BD_BIN_DIR;
  ASSERT_GT(p.port, 0);
  // Unsigned: refused with a code, not served.
  const nlohmann::json reply = GetJson(p.port, "/api/upgrade/check?udid=a&bundle_id=b&version=1&timestamp=1");
  EXPECT_EQ(reply["code"], 1001);
  EXPECT_EQ(StopWith(p, SIGINT), 0);
  // Only a file database leaves something on disk to look for; with a database server this check
  // does not apply.
  if (!bd::server::test::TestDatabase::OnServer()) {
    EXPECT_TRUE(std::filesystem::exists(Db()));
  }
}

// The shipped client settings (assets/settings.json) name the standalone server's default port
// and the analytics path every server form serves: a signed record reaches the standalone program
// there and is taken (code 0), where the old root path answered 1004 on every record.
TEST_F(ServerProcess, ShippedAnalyticsSettingsReachTheStandaloneServer) {
  // Drops values an earlier test may have loaded in this process, so the checks below see the
  // shipped settings.
  bd::ConstantsTool::Reset();
  ASSERT_TRUE(bd::ConstantsTool::Load());
  const std::string base = bd::ConstantsTool::GeneralBaseUrl();
  const std::string origin = "http://127.0.0.1:8080";  // bladeduel-server's default port
  // The base address has to begin with the default origin. Cutting off those 21 characters leaves
  // the path, which is then used against the port the launched program really has.
  ASSERT_EQ(base.rfind(origin, 0), 0u) << base;
  const std::string path = base.substr(origin.size());
  EXPECT_EQ(path, bd::server::GameServer::kAnalyticsPath) << "the embedded server serves the same path";
  EXPECT_EQ(bd::ConstantsTool::ServerURL(), origin + bd::server::GameServer::kApiPath);

  Process p = Launch(Db(), false);
  ASSERT_GT(p.pid, 0) << "bladeduel-server is not built in " << BD_BIN_DIR;
  ASSERT_GT(p.port, 0);
  httplib::Client cli("127.0.0.1", p.port);
  for (const char* record : {"api/init_conf", "api/login"}) {
    // Only the fields in this map are signed. The app key and the signature join the form
    // afterwards, and the key and secret go to Sign as separate arguments.
    std::map<std::string, std::string> fields{{"bundle_id", bd::ConstantsTool::BundleId()},
                                              {"timestamp", std::to_string(std::time(nullptr))},
                                              {"nonce", "a1b2c3d4"}};
    // The login record carries three more fields. They have to be added before Sign runs, or the
    // signature would not cover what is sent.
    if (std::string(record) == "api/login") fields.insert({{"af_id", "NONE_APPSFLYER_ID"}, {"idfa", ""}, {"version", "1"}});
    const std::string signature = bd::server::AnalyticsSignature::Sign(fields, bd::ConstantsTool::GeneralAppKey(),
                                                                       bd::ConstantsTool::GeneralSecretKey());
    httplib::Params form(fields.begin(), fields.end());
    form.emplace("app_key", bd::ConstantsTool::GeneralAppKey());
    form.emplace("signature", signature);
    // The path and the record name are joined without a separator, so the configured address has
    // to bring its own closing slash.
    auto r = cli.Post((path + record).c_str(), form);
    ASSERT_TRUE(r) << record;
    const nlohmann::json reply = nlohmann::json::parse(r->body, nullptr, false);
    EXPECT_EQ(reply["code"], 0) << record << ": " << r->body;
  }
  EXPECT_EQ(StopWith(p, SIGTERM), 0);
  // Leaves no loaded settings behind for the tests that follow in this process.
  bd::ConstantsTool::Reset();
}

TEST_F(ServerProcess, ServesTheTermsAndPrivacyPages) {
  Process p = Launch(Db(), false);
  ASSERT_GT(p.pid, 0) << "bladeduel-server is not built in " << BD_BIN_DIR;
  ASSERT_GT(p.port, 0);
  httplib::Client cli("127.0.0.1", p.port);
  const std::pair<const char*, const char*> pages[] = {{bd::server::LegalPages::kTermsPath, "Terms of Service"},
                                                       {bd::server::LegalPages::kPrivacyPath, "Privacy Policy"}};
  // Both the content type and the heading are checked, so a reply with status 200 but the wrong
  // page would still fail.
  for (const auto& [path, title] : pages) {
    auto r = cli.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
    EXPECT_NE(r->body.find(std::string("<h1>") + title + "</h1>"), std::string::npos) << path;
  }
  // The pages answer only under their own paths; a similar file name is not found.
  EXPECT_EQ(cli.Get("/terms.html")->status, 404);
  EXPECT_EQ(StopWith(p, SIGTERM), 0);
}

}  // namespace
