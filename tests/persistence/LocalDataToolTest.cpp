/*
 * Checks how typed values are laid out in the preference store and how they are read back. Most
 * tests write through LocalDataTool and look at the raw entries through PlayerPrefs, or plant raw
 * entries and read them through the tool, so both sides of the format are pinned down. Int, float
 * and string use the caller's key unchanged; the other types add a type word and, where needed, an
 * index or component letter. Those names are the format of data already stored, so changing one
 * would make older values unreadable.
 */
#include "persistence/LocalDataTool.h"

#include <gtest/gtest.h>

#include "engine/platform/PreferenceStore.h"
#include "persistence/TestStores.h"

namespace bd {
namespace {

using engine::PlayerPrefs;

// GoogleTest builds a new fixture object for each test, so every test starts with its own stores
// and keys can be reused freely.
class LocalDataToolTest : public ::testing::Test {
 protected:
  testing::TestStores stores;
};

TEST_F(LocalDataToolTest, NothingStoredReadsTheDefaults) {
  EXPECT_EQ(LocalDataTool::GetInt("k", 7), 7);
  EXPECT_EQ(LocalDataTool::GetInt("k"), 0);
  EXPECT_EQ(LocalDataTool::GetFloat("k"), 0.0f);
  EXPECT_EQ(LocalDataTool::GetString("k", "dflt"), "dflt");
  EXPECT_EQ(LocalDataTool::GetString("k"), "");
  EXPECT_FALSE(LocalDataTool::GetBool("k"));
  EXPECT_TRUE(LocalDataTool::GetIntArray("k").empty());
  EXPECT_TRUE(LocalDataTool::GetFloatArray("k").empty());
  EXPECT_TRUE(LocalDataTool::GetStringArray("k").empty());
  EXPECT_EQ(LocalDataTool::GetVector2("k"), engine::Vec2(0, 0));
  EXPECT_EQ(LocalDataTool::GetVector3("k"), engine::Vec3(0, 0, 0));
  // The default is four zeros, not the identity rotation, which would have w = 1.
  EXPECT_EQ(LocalDataTool::GetQuaternion("k"), engine::Quat(0, 0, 0, 0));
}

TEST_F(LocalDataToolTest, NativeTypesGoStraightToTheKey) {
  LocalDataTool::SetInt("Lives", -3);
  LocalDataTool::SetFloat("Speed", 2.5f);
  LocalDataTool::SetString("Name", "Ann");
  // The defaults passed here differ from the stored values, so a missing entry cannot pass for a
  // correct one.
  EXPECT_EQ(PlayerPrefs::GetInt("Lives", 99), -3);
  EXPECT_EQ(PlayerPrefs::GetFloat("Speed", 0), 2.5f);
  EXPECT_EQ(PlayerPrefs::GetString("Name", ""), "Ann");
  // A stored value wins over the caller's default, 0 included.
  LocalDataTool::SetInt("Zero", 0);
  EXPECT_EQ(LocalDataTool::GetInt("Zero", 5), 0);
  // Keys are case-sensitive.
  EXPECT_EQ(LocalDataTool::GetInt("lives", 11), 11);
}

TEST_F(LocalDataToolTest, BoolIsTheCapitalisedWordUnderKeyPlusBool) {
  LocalDataTool::SetBool("Guide", true);
  EXPECT_EQ(PlayerPrefs::GetString("GuideBool", ""), "True");
  // The plain key stays free, so a bool does not collide with an int, float or string of the same
  // name.
  EXPECT_FALSE(PlayerPrefs::HasKey("Guide"));
  EXPECT_TRUE(LocalDataTool::GetBool("Guide"));
  LocalDataTool::SetBool("Guide", false);
  EXPECT_EQ(PlayerPrefs::GetString("GuideBool", ""), "False");
  EXPECT_FALSE(LocalDataTool::GetBool("Guide"));
}

TEST_F(LocalDataToolTest, BoolReadAcceptsTrueInAnyCaseAndNothingElse) {
  struct Case {
    const char* stored;
    bool expected;
  };
  // White space at either end is dropped and case is ignored, then the whole text must be "true".
  // A space inside the word, as in "t rue", or further text makes it false, and so does "1".
  const Case cases[] = {
      {"True", true},   {"true", true},    {"TRUE", true},   {"tRuE", true},  {"  true ", true},
      {"\ttrue\n", true}, {"False", false}, {"1", false},     {"0", false},    {"yes", false},
      {"", false},      {"   ", false},    {"truex", false}, {"t rue", false}, {"true false", false},
  };
  for (const Case& c : cases) {
    // Written past the tool, because SetBool can produce only "True" and "False".
    PlayerPrefs::SetString("FlagBool", c.stored);
    EXPECT_EQ(LocalDataTool::GetBool("Flag"), c.expected) << "stored text: '" << c.stored << "'";
  }
}

// The count is stored under key plus "IntArray", and each element under that name plus its index:
// {7, 8, 9} gives BagIntArray = 3 and BagIntArray0 to BagIntArray2.
TEST_F(LocalDataToolTest, IntArrayKeepsCountAndElementsUnderOnePrefix) {
  LocalDataTool::SetIntArray("Bag", {7, 8, 9});
  EXPECT_EQ(PlayerPrefs::GetInt("BagIntArray", -1), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("BagIntArray0", -1), 7);
  EXPECT_EQ(PlayerPrefs::GetInt("BagIntArray1", -1), 8);
  EXPECT_EQ(PlayerPrefs::GetInt("BagIntArray2", -1), 9);
  EXPECT_EQ(LocalDataTool::GetIntArray("Bag"), (std::vector<int>{7, 8, 9}));

  // A shorter array leaves the stale elements in the store; reads ignore them.
  LocalDataTool::SetIntArray("Bag", {5});
  EXPECT_EQ(PlayerPrefs::GetInt("BagIntArray", -1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("BagIntArray0", -1), 5);
  EXPECT_EQ(PlayerPrefs::GetInt("BagIntArray1", -1), 8);
  EXPECT_EQ(PlayerPrefs::GetInt("BagIntArray2", -1), 9);
  EXPECT_EQ(LocalDataTool::GetIntArray("Bag"), (std::vector<int>{5}));

  // An empty array is stored as a count of 0, and the count alone decides what is read, although
  // old elements remain.
  LocalDataTool::SetIntArray("Bag", {});
  EXPECT_EQ(PlayerPrefs::GetInt("BagIntArray", -1), 0);
  EXPECT_TRUE(LocalDataTool::GetIntArray("Bag").empty());

  // The smallest int is written as a difference because 2147483648 does not fit an int literal.
  LocalDataTool::SetIntArray("Neg", {-1, -2147483647 - 1, 2147483647});
  EXPECT_EQ(LocalDataTool::GetIntArray("Neg"), (std::vector<int>{-1, -2147483647 - 1, 2147483647}));
}

TEST_F(LocalDataToolTest, MissingElementsOfAStoredCountReadAsDefaults) {
  // The count promises two elements but only index 1 exists, so index 0 reads as 0 and the 4 keeps
  // its place.
  PlayerPrefs::SetInt("HoleIntArray", 2);
  PlayerPrefs::SetInt("HoleIntArray1", 4);
  EXPECT_EQ(LocalDataTool::GetIntArray("Hole"), (std::vector<int>{0, 4}));
  // A damaged negative count reads as empty, not as a huge allocation.
  PlayerPrefs::SetInt("BadIntArray", -5);
  EXPECT_TRUE(LocalDataTool::GetIntArray("Bad").empty());
}

TEST_F(LocalDataToolTest, FloatAndStringArraysUseTheirOwnTypeWord) {
  LocalDataTool::SetFloatArray("F", {1.5f, -0.25f});
  EXPECT_EQ(PlayerPrefs::GetInt("FFloatArray", -1), 2);
  EXPECT_EQ(PlayerPrefs::GetFloat("FFloatArray1", 0), -0.25f);
  EXPECT_EQ(LocalDataTool::GetFloatArray("F"), (std::vector<float>{1.5f, -0.25f}));

  // The empty string in the middle is an element like any other; it neither ends the array nor
  // shortens it.
  LocalDataTool::SetStringArray("S", {"a", "", "c c"});
  EXPECT_EQ(PlayerPrefs::GetInt("SStringArray", -1), 3);
  EXPECT_EQ(PlayerPrefs::GetString("SStringArray2", ""), "c c");
  EXPECT_EQ(LocalDataTool::GetStringArray("S"), (std::vector<std::string>{"a", "", "c c"}));
  // The same key with another type word is a different entry.
  EXPECT_TRUE(LocalDataTool::GetIntArray("S").empty());
}

TEST_F(LocalDataToolTest, VectorsAndQuaternionsKeepOneFloatPerComponent) {
  LocalDataTool::SetVector2("P", {1.5f, -2});
  EXPECT_EQ(PlayerPrefs::GetFloat("PVector2X", 0), 1.5f);
  EXPECT_EQ(PlayerPrefs::GetFloat("PVector2Y", 0), -2.0f);
  EXPECT_EQ(LocalDataTool::GetVector2("P"), engine::Vec2(1.5f, -2));

  // Uses the key of the Vec2 above. The type word keeps the two apart, so PVector2X and PVector3X
  // are separate entries.
  LocalDataTool::SetVector3("P", {1, 2, 3});
  EXPECT_EQ(PlayerPrefs::GetFloat("PVector3Z", 0), 3.0f);
  EXPECT_EQ(LocalDataTool::GetVector3("P"), engine::Vec3(1, 2, 3));

  LocalDataTool::SetQuaternion("R", {0.1f, 0.2f, 0.3f, 0.9f});
  EXPECT_EQ(PlayerPrefs::GetFloat("RQuaternionX", 0), 0.1f);
  EXPECT_EQ(PlayerPrefs::GetFloat("RQuaternionW", 0), 0.9f);
  // Compared without a tolerance: each float must come back from the store exactly as it was
  // written.
  EXPECT_EQ(LocalDataTool::GetQuaternion("R"), engine::Quat(0.1f, 0.2f, 0.3f, 0.9f));
}

TEST_F(LocalDataToolTest, NothingIsCachedBetweenWriterAndReader) {
  LocalDataTool::SetIntArray("Live", {1, 2});
  // Changes one element in the store alone; a copy kept by the tool would still return 2.
  PlayerPrefs::SetInt("LiveIntArray1", 42);  // written behind the tool's back
  EXPECT_EQ(LocalDataTool::GetIntArray("Live"), (std::vector<int>{1, 42}));
}

}  // namespace
}  // namespace bd
