/*
 * Checks the limits on size and nesting depth that JSON text must meet before it is parsed, and
 * the test for text that looks like an object or array.
 */
#include "util/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace bd {
namespace {

std::string Arrays(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

TEST(BoundedJsonTest, DepthCountsOnlyBracketsOutsideStrings) {
  // The escaped backslash row wraps kMaxDepth arrays in one more bracket, so it fails by a single
  // level.
  struct Case {
    std::string text;
    bool within;
  } cases[] = {
      {Arrays(BoundedJson::kMaxDepth), true},
      {Arrays(BoundedJson::kMaxDepth + 1), false},
      {"{\"a\":\"" + std::string(5000, '[') + "\"}", true},          // inside a string
      {"{\"a\":\"\\\"" + std::string(5000, '{') + "\"}", true},      // after an escaped quote
      {"[\"\\\\\"," + Arrays(BoundedJson::kMaxDepth) + "]", false},   // an escaped backslash ends the string
      {std::string(5000, ']'), true},                                 // closers alone are the parser's matter
      {std::string(BoundedJson::kMaxBytes, ' '), true},
      {std::string(BoundedJson::kMaxBytes + 1, ' '), false},
  };
  for (const Case& c : cases) EXPECT_EQ(BoundedJson::WithinLimits(c.text), c.within) << c.text.substr(0, 40);
}

TEST(BoundedJsonTest, ParseRefusesBeyondTheLimitsAndKeepsOrder) {
  // These brackets are balanced, so a limit must refuse them, while the next text is simply cut
  // off.
  EXPECT_TRUE(BoundedJson::Parse(Arrays(100000)).is_discarded());
  EXPECT_TRUE(BoundedJson::Parse("{\"a\":").is_discarded());
  auto j = BoundedJson::Parse(R"({"b":1,"a":[2]})");
  ASSERT_FALSE(j.is_discarded());
  // Keys keep their order in the text; sorted keys would put "a" first.
  EXPECT_EQ(j.begin().key(), "b");
  EXPECT_EQ(j["a"][0], 2);
}

TEST(BoundedJsonTest, ContainerTextIsTrimmedAndShaped) {
  EXPECT_TRUE(BoundedJson::IsContainerText(" \r\n{\"a\":1}\n "));
  // A tab is not trimmed, so the text does not start with a brace.
  EXPECT_FALSE(BoundedJson::IsContainerText("\t{\"a\":1}"));
  EXPECT_FALSE(BoundedJson::IsContainerText("\"text\""));
  EXPECT_FALSE(BoundedJson::IsContainerText(""));
  EXPECT_FALSE(BoundedJson::IsContainerText(Arrays(BoundedJson::kMaxDepth + 1)));
}

}  // namespace
}  // namespace bd
