#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SecureStorage.h"
#include "support/FreshDir.h"

using namespace bd::engine;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    path = bd::test::FreshDir("bd_store_");
  }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const char* n) const { return (path / n).string(); }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PreferenceStoreTest, TypedValuesDefaultsAndReplacement) {
  TempDir d;
  PreferenceStore s(d.File("p.db"));
  EXPECT_EQ(s.GetInt("n", 7), 7);
  EXPECT_FALSE(s.HasKey("n"));
  s.SetInt("n", -2147483647 - 1);
  s.SetFloat("f", 0.1f);
  s.SetString("t", std::string("a\0b", 3));
  EXPECT_EQ(s.GetInt("n"), -2147483647 - 1);
  EXPECT_EQ(s.GetFloat("f"), 0.1f);  // exactly the 32-bit value back
  EXPECT_EQ(s.GetString("t"), std::string("a\0b", 3));
  // A key of another type reads as the default.
  EXPECT_EQ(s.GetInt("t", 5), 5);
  EXPECT_EQ(s.GetString("n", "x"), "x");
  s.SetString("n", "now text");
  EXPECT_EQ(s.GetString("n"), "now text");
  s.DeleteKey("n");
  EXPECT_FALSE(s.HasKey("n"));
}

TEST(PreferenceStoreTest, ValuesSurviveReopen) {
  TempDir d;
  {
    PreferenceStore s(d.File("p.db"));
    s.SetInt("level", 15);
  }
  PreferenceStore s(d.File("p.db"));
  EXPECT_EQ(s.GetInt("level"), 15);
}

TEST(PreferenceStoreTest, UnopenablePathThrows) {
  EXPECT_THROW(PreferenceStore("/nonexistent-dir/x/p.db"), std::runtime_error);
}

TEST(SecureStorageTest, SealedValuesRoundTripAndNeverAppearInClear) {
  TempDir d;
  const std::string secret = "tok-3f9a1c2e7b6d4a8f9e0c1b2a3d4e5f60";
  {
    SecureStorage s(d.File("p.db"), d.File("k.key"));
    s.SetString("token", secret);
    s.SetInt("pin", 4242);
    s.SetFloat("f", 2.5f);
    EXPECT_EQ(s.GetString("token"), secret);
    EXPECT_EQ(s.GetInt("pin"), 4242);
    EXPECT_EQ(s.GetFloat("f"), 2.5f);
    EXPECT_EQ(s.GetInt("token"), std::nullopt);  // wrong type
    EXPECT_EQ(s.GetString("missing"), std::nullopt);
  }
  std::string raw = ReadAll(d.File("p.db")) + ReadAll(d.File("p.db-wal"));
  EXPECT_EQ(raw.find(secret), std::string::npos);
  EXPECT_EQ(raw.find("4242"), std::string::npos);
  EXPECT_EQ(fs::status(d.File("k.key")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  SecureStorage again(d.File("p.db"), d.File("k.key"));
  EXPECT_EQ(again.GetString("token"), secret);
}

TEST(SecureStorageTest, OtherKeyCannotOpenValues) {
  TempDir d;
  {
    SecureStorage s(d.File("p.db"), d.File("k1.key"));
    s.SetString("token", "abc");
  }
  std::ofstream(d.File("k2.key"), std::ios::binary) << std::string(32, 'k');
  SecureStorage other(d.File("p.db"), d.File("k2.key"));
  EXPECT_TRUE(other.HasKey("token"));
  EXPECT_EQ(other.GetString("token"), std::nullopt);
}

// A key file that cannot serve is replaced, whole, with a new key; what the old key sealed is
// dropped (the player signs in again) and the log says so; the store opens either way.
struct BadKeyCase {
  const char* name;
  int bytes;  // -1: no key file at all
};

class SecureStorageBadKeyTest : public ::testing::TestWithParam<BadKeyCase> {};

TEST_P(SecureStorageBadKeyTest, IsReplacedAndTheSealedEntriesDropped) {
  TempDir d;
  {
    SecureStorage s(d.File("p.db"), d.File("k.key"));
    s.SetString("PlayerAuth", "tok-0123456789");
    s.SetString("PlayerPassword", "digest");
  }
  fs::remove(d.File("k.key"));
  if (GetParam().bytes >= 0) std::ofstream(d.File("k.key"), std::ios::binary) << std::string(GetParam().bytes, 'x');
  std::vector<std::string> warnings;
  const int sink = Log::AddSink([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Warning) warnings.emplace_back(text);
  });
  std::unique_ptr<SecureStorage> s;
  ASSERT_NO_THROW(s = std::make_unique<SecureStorage>(d.File("p.db"), d.File("k.key")));
  Log::RemoveSink(sink);
  EXPECT_FALSE(s->HasKey("PlayerAuth"));
  EXPECT_FALSE(s->HasKey("PlayerPassword"));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("2 sealed entries were dropped; log in again"), std::string::npos) << warnings[0];
  // The new key is whole, private, and in place of the old file; no temporary file is left.
  EXPECT_EQ(fs::file_size(d.File("k.key")), 32u);
  EXPECT_EQ(fs::status(d.File("k.key")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(d.File("k.key.tmp")));
  // It seals and opens again after a restart.
  s->SetString("PlayerAuth", "tok-new");
  s.reset();
  SecureStorage again(d.File("p.db"), d.File("k.key"));
  EXPECT_EQ(again.GetString("PlayerAuth"), "tok-new");
}

INSTANTIATE_TEST_SUITE_P(Files, SecureStorageBadKeyTest,
                         ::testing::Values(BadKeyCase{"Empty", 0}, BadKeyCase{"Torn", 11}, BadKeyCase{"TooLong", 33},
                                           BadKeyCase{"Missing", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SecureStorageTest, AFreshFolderGetsAKeyWithoutAWarning) {
  TempDir d;
  int warnings = 0;
  const int sink = Log::AddSink([&](LogLevel level, std::string_view) { warnings += level == LogLevel::Warning; });
  SecureStorage s(d.File("p.db"), d.File("k.key"));
  Log::RemoveSink(sink);
  EXPECT_EQ(warnings, 0);
  EXPECT_EQ(fs::file_size(d.File("k.key")), 32u);
}

}  // namespace

namespace {

// Held writes read back at once from the store that holds them and reach the file (seen by a
// second connection) only when committed; deletes and the close take them into account.
TEST(PreferenceStoreTest, HeldWritesAreReadBackAndReachTheFileOnlyWhenCommitted) {
  TempDir d;
  PreferenceStore other(d.File("p.db"));
  {
    PreferenceStore s(d.File("p.db"));
    s.SetInt("kept", 1);
    s.HoldWrites(true);
    s.SetInt("kept", 2);
    s.SetString("name", "held");
    s.SetFloat("gone", 1.5f);
    EXPECT_EQ(s.GetInt("kept"), 2);
    EXPECT_EQ(s.GetString("name"), "held");
    EXPECT_EQ(s.GetInt("name", 9), 9);  // a held text still reads as text only
    EXPECT_TRUE(s.HasKey("gone"));
    EXPECT_EQ(other.GetInt("kept"), 1);
    EXPECT_FALSE(other.HasKey("name"));

    s.DeleteKey("gone");
    EXPECT_FALSE(s.HasKey("gone"));
    s.CommitHeld();
    EXPECT_EQ(other.GetInt("kept"), 2);
    EXPECT_EQ(other.GetString("name"), "held");
    EXPECT_FALSE(other.HasKey("gone"));

    s.SetInt("cleared", 5);
    s.DeleteAll();
    EXPECT_FALSE(s.HasKey("cleared"));
    s.SetInt("atClose", 7);
  }
  // Closing the store commits what it still held.
  EXPECT_EQ(other.GetInt("atClose"), 7);
  EXPECT_FALSE(other.HasKey("cleared"));
  EXPECT_FALSE(other.HasKey("kept"));
}

TEST(PreferenceStoreTest, EndingTheHoldCommitsAndLaterWritesGoStraightToTheFile) {
  TempDir d;
  PreferenceStore other(d.File("p.db"));
  PreferenceStore s(d.File("p.db"));
  s.HoldWrites(true);
  s.SetInt("a", 1);
  s.HoldWrites(false);
  EXPECT_EQ(other.GetInt("a"), 1);
  s.SetInt("b", 2);
  EXPECT_EQ(other.GetInt("b"), 2);
}

}  // namespace
