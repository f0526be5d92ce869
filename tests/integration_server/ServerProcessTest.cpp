// The bladeduel-server program itself: its options, its maintenance switch and a clean stop on
// SIGTERM and SIGINT.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "http/HttpLib.h"

namespace {

struct Process {
  pid_t pid = -1;
  int port = 0;
  FILE* out = nullptr;
};

// Starts the server on a free loopback port and reads the port it prints.
Process Launch(const std::string& db, bool maintenance) {
  const std::string binary = std::string(BD_BIN_DIR) + "/bladeduel-server";
  Process p;
  if (!std::filesystem::exists(binary)) return p;
  int fds[2];
  if (pipe(fds) != 0) return p;
  p.pid = fork();
  if (p.pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (maintenance) {
      execl(binary.c_str(), binary.c_str(), "--port", "0", "--host", "127.0.0.1", "--db", db.c_str(), "--quiet",
            "--maintenance", static_cast<char*>(nullptr));
    } else {
      execl(binary.c_str(), binary.c_str(), "--port", "0", "--host", "127.0.0.1", "--db", db.c_str(), "--quiet",
            static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(fds[1]);
  p.out = fdopen(fds[0], "r");
  char line[256] = {0};
  if (p.out && std::fgets(line, sizeof line, p.out)) {
    const std::string text(line);
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) p.port = std::stoi(text.substr(colon + 1));
  }
  return p;
}

int StopWith(Process& p, int signal) {
  kill(p.pid, signal);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
      if (p.out) fclose(p.out);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(p.pid, SIGKILL);
  waitpid(p.pid, &status, 0);
  if (p.out) fclose(p.out);
  return -2;  // did not stop
}

nlohmann::json GetJson(int port, const std::string& target) {
  httplib::Client cli("127.0.0.1", port);
  auto r = cli.Get(target.c_str());
  if (!r) return nullptr;
  return nlohmann::json::parse(r->body, nullptr, false);
}

class ServerProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("bd-server-proc-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Db() const { return (dir_ / "server.db").string(); }
  std::filesystem::path dir_;
};

TEST_F(ServerProcess, MaintenanceSwitchAnswersCode1AndSigtermStopsCleanly) {
  Process p = Launch(Db(), true);
  ASSERT_GT(p.pid, 0) << "bladeduel-server is not built in " << BD_BIN_DIR;
  ASSERT_GT(p.port, 0);
  const nlohmann::json reply = GetJson(p.port, "/api/upgrade/check");
  EXPECT_EQ(reply["code"], 1);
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
  EXPECT_TRUE(std::filesystem::exists(Db()));
}

}  // namespace
