#pragma once
#include <mutex>
#include <string>

#include "ServerFixture.h"
#include "db/Schema.h"

namespace bd::server::test {

// A migrated database of the fixture's kind, no server: for tests of the stores' SQL, which
// callers run holding the database lock.
class StoreFixture : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    std::string error;
    ASSERT_TRUE(db_.Open(DbPath(), &error)) << error;
    lock_ = db_.Lock();
    Schema::Migrate(db_);
  }
  void TearDown() override {
    lock_.unlock();
    db_.Close();
    ServerFixture::TearDown();
  }

  Database db_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace bd::server::test
