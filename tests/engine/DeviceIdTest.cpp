/*
 * Checks that a device id belongs to the preference store it was read through: one store file
 * gives the same id on repeated calls and after reopening, and another file gives a different one.
 * DeviceId::Get takes no store, so each block opens one and makes it current first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/DeviceId.h"
#include "engine/platform/PreferenceStore.h"

using namespace bd::engine;
namespace fs = std::filesystem;

namespace {

TEST(DeviceIdTest, StablePerStoreAndDistinctAcrossStores) {
  fs::path dir = fs::temp_directory_path() / ("bd_devid_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string first, again, other;
  {
    PreferenceStore a((dir / "a.db").string());
    PreferenceStore::SetCurrent(&a);
    first = DeviceId::Get();
    again = DeviceId::Get();
  }
  {
    PreferenceStore a((dir / "a.db").string());
    PreferenceStore::SetCurrent(&a);
    EXPECT_EQ(DeviceId::Get(), first);  // survives a restart
  }
  {
    PreferenceStore b((dir / "b.db").string());
    PreferenceStore::SetCurrent(&b);
    other = DeviceId::Get();
  }
  PreferenceStore::SetCurrent(nullptr);
  fs::remove_all(dir);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
}

}  // namespace
