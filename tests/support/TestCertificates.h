#pragma once
// Throwaway TLS material made with the openssl command at test time (see
// fixtures/make-test-certs.sh): one folder per process, made once and removed at exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bd::test {

class TestCertificates {
 public:
  // The shared set; Ready() is false when it could not be made.
  static const TestCertificates& Get() {
    static const TestCertificates certs;
    return certs;
  }
  bool Ready() const { return ready_; }
  const std::filesystem::path& Dir() const { return dir_; }
  // The authority the client is told to trust.
  std::string Ca() const { return (dir_ / "ca.pem").string(); }
  // "server", "wrong-host", "expired", "unknown-ca".
  std::string Cert(const std::string& name) const { return (dir_ / (name + ".pem")).string(); }
  std::string Key(const std::string& name) const { return (dir_ / (name + ".key")).string(); }

  ~TestCertificates() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  TestCertificates() {
    dir_ = std::filesystem::temp_directory_path() / ("bd_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    const std::string script = std::string(BD_TEST_FIXTURES) + "/make-test-certs.sh";
    const std::string dir = dir_.string();
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl("/bin/bash", "bash", script.c_str(), dir.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ready_ = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             std::filesystem::exists(dir_ / "unknown-ca.pem");
  }

  std::filesystem::path dir_;
  bool ready_ = false;
};

}  // namespace bd::test
