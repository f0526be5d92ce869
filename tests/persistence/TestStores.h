#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"

namespace bd::testing {

// A private data folder with an open preference store and secure storage made current, removed
// again at the end of the test.
class TestStores {
 public:
  TestStores() {
    char tmpl[] = "/tmp/bd-stores-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (!made) throw std::runtime_error("mkdtemp failed");
    dir_ = made;
    Open();
  }
  ~TestStores() {
    Close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TestStores(const TestStores&) = delete;
  TestStores& operator=(const TestStores&) = delete;

  void Open() {
    prefs_ = std::make_unique<engine::PreferenceStore>(DbPath());
    secure_ = std::make_unique<engine::SecureStorage>(DbPath(), dir_ + "/secure.key");
    engine::PreferenceStore::SetCurrent(prefs_.get());
    engine::SecureStorage::SetCurrent(secure_.get());
  }
  void Close() {
    engine::SecureStorage::SetCurrent(nullptr);
    engine::PreferenceStore::SetCurrent(nullptr);
    secure_.reset();
    prefs_.reset();
  }
  void Reopen() {
    Close();
    Open();
  }

  const std::string& dir() const { return dir_; }
  std::string DbPath() const { return dir_ + "/prefs.db"; }
  engine::SecureStorage& secure() { return *secure_; }

  // Every byte the store keeps on disk: the database, its write-ahead log and shared memory.
  std::string RawBytes() const {
    std::string all;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      std::ifstream in(DbPath() + suffix, std::ios::binary);
      all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }
  bool OnDisk(const std::string& text) const { return RawBytes().find(text) != std::string::npos; }

 private:
  std::string dir_;
  std::unique_ptr<engine::PreferenceStore> prefs_;
  std::unique_ptr<engine::SecureStorage> secure_;
};

}  // namespace bd::testing
