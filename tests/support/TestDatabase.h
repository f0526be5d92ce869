#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "db/Database.h"
#include "db/DatabaseError.h"

namespace bd::server::test {

// Which database a server test runs on. CTest runs the server tests twice: as they are (SQLite
// files in a temporary folder), and with BD_TEST_DB=postgresql against the throwaway cluster that
// scripts/pg-test-cluster started, with BD_TEST_PG naming the cluster's socket folder. There
// every test gets a database of its own, dropped at its end.
class TestDatabase {
 public:
  static bool OnServer() {
    const char* socket = std::getenv("BD_TEST_PG");
    return socket != nullptr && *socket != '\0';
  }
  // A URL for `name` in the test cluster.
  static std::string Url(const std::string& name) {
    const char* socket = std::getenv("BD_TEST_PG");
    return "postgresql://postgres@/" + name + "?host=" + (socket != nullptr ? socket : "/tmp");
  }

  // On SQLite: `file`. On the cluster: a new, empty database (made with the current test's
  // failure when the cluster cannot be reached).
  std::string Make(const std::string& file) {
    if (!OnServer()) return file;
    static std::atomic<int> counter{0};
    name_ = "bd_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    Admin([&](Database& db) {
      const std::string drop = "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)";
      db.Exec(drop.c_str());
      const std::string create = "CREATE DATABASE " + name_;
      db.Exec(create.c_str());
    });
    return Url(name_);
  }
  void Drop() {
    if (name_.empty()) return;
    Admin([&](Database& db) {
      const std::string drop = "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)";
      db.Exec(drop.c_str());
    });
    name_.clear();
  }
  ~TestDatabase() { Drop(); }
  // Ends every connection to this test's database as a server restart would, and waits until
  // they are gone; how many there were.
  int64_t EndConnections() {
    int64_t ended = 0;
    Admin([&](Database& db) {
      auto q = db.Prepare(
          "SELECT COUNT(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity WHERE datname = ?1 AND pid <> "
          "pg_backend_pid()");
      q->Bind(1, name_);
      if (q->Step()) ended = q->Int(0);
    });
    return ended;
  }

 private:
  // The names above are made here from digits and letters only, never from outside input.
  template <typename F>
  static void Admin(F&& use) {
    Database db;
    std::string error;
    if (!db.Open(Url("postgres"), &error)) {
      ADD_FAILURE() << "the test PostgreSQL cluster is not reachable (" << error
                    << "); ctest starts it through the pg_cluster fixture";
      return;
    }
    try {
      use(db);
    } catch (const DatabaseError& e) {
      ADD_FAILURE() << e.what();
    }
  }

  std::string name_;
};

}  // namespace bd::server::test
