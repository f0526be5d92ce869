// The tolerant reply readers and the JSON text test.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "net/JsonCheck.h"
#include "net/JsonTool.h"

namespace bd::test {
namespace {

// The json text is pasted unquoted into an object, so a string case has to bring its own escaped
// quotes.
struct IntCase {
  const char* json;  // the member "v"
  int32_t expected;
  const char* logged;  // a log line that must appear, or ""
};

class GetIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(GetIntTest, ConvertsByType) {
  const auto& c = GetParam();
  LogCapture log;
  Json j = Json::parse(std::string(R"({"v":)") + c.json + "}");
  // No row converts to -7 by itself, so that result means the default was used.
  EXPECT_EQ(JsonTool::GetInt(j, "v", -7), c.expected) << c.json;
  // An empty expectation is strict: the else branch then requires that nothing at all was logged.
  if (*c.logged) {
    EXPECT_TRUE(log.Contains(c.logged)) << c.json;
  }
  else EXPECT_TRUE(log.lines.empty()) << c.json;
}

// 4294967297 is 2^32 + 1, so keeping the low 32 bits leaves 1. Fractional numbers round to the
// nearest integer with ties going to the even one, while the string "-15.9" is cut toward zero to
// -15. Null gives the default silently, but unusable strings, objects and arrays also log a line.
INSTANTIATE_TEST_SUITE_P(
    Table, GetIntTest,
    ::testing::Values(IntCase{"42", 42, ""}, IntCase{"-3", -3, ""}, IntCase{"4294967297", 1, ""},  // truncated
                      IntCase{"2.5", 2, ""}, IntCase{"3.5", 4, ""}, IntCase{"-2.5", -2, ""},      // half to even
                      IntCase{"true", 1, ""}, IntCase{"false", 0, ""}, IntCase{"\"15\"", 15, ""},
                      IntCase{"\"-15.9\"", -15, ""}, IntCase{"null", -7, ""},
                      IntCase{"\"12a\"", -7, "JsonTool:GetInt error2:v"}, IntCase{"\"\"", -7, "JsonTool:GetInt error2:v"},
                      IntCase{"{\"a\":1}", -7, "JsonTool:GetInt error1:Object,key:v"},
                      IntCase{"[1]", -7, "JsonTool:GetInt error1:Array,key:v"}));

TEST(JsonToolTest, MissingMembersAndNonObjectsGiveTheDefault) {
  Json j = Json::parse(R"({"a":1})");
  EXPECT_EQ(JsonTool::GetInt(j, "b", 9), 9);
  EXPECT_EQ(JsonTool::GetLong(Json(), "a", 9), 9);
  EXPECT_EQ(JsonTool::GetString(Json::array(), "a", "d"), "d");
  EXPECT_FALSE(JsonTool::ContainsKey(Json(), "a"));
  // A member holding null still counts as present, although GetInt answers such a member with the
  // default.
  EXPECT_TRUE(JsonTool::ContainsKey(Json::parse(R"({"a":null})"), "a"));
}

TEST(JsonToolTest, LongStringAndFloatReaders) {
  // The values for "big" and "txt" do not fit in 32 bits, so narrowing anywhere in GetLong would
  // show. "1,5" checks that a comma is not taken as a decimal point.
  Json j = Json::parse(R"({"big":1767225600123,"txt":"-9000000000","f":"1.25","bad":"1,5","n":3,"b":true,"s":"x","o":{"k":1}})");
  EXPECT_EQ(JsonTool::GetLong(j, "big", 0), 1767225600123LL);
  EXPECT_EQ(JsonTool::GetLong(j, "txt", 0), -9000000000LL);
  EXPECT_FLOAT_EQ(JsonTool::GetFloat(j, "f", 0), 1.25f);
  EXPECT_FLOAT_EQ(JsonTool::GetFloat(j, "n", 0), 3.0f);
  LogCapture log;
  EXPECT_FLOAT_EQ(JsonTool::GetFloat(j, "bad", -1), -1.0f);
  EXPECT_TRUE(log.Contains("JsonTool:GetFloat error2:bad"));
  EXPECT_EQ(JsonTool::GetString(j, "n", ""), "3");
  EXPECT_EQ(JsonTool::GetString(j, "b", ""), "true");
  EXPECT_EQ(JsonTool::GetString(j, "s", ""), "x");
  // Values that are not strings come back as their compact JSON text, while a string comes back
  // without quotes.
  EXPECT_EQ(JsonTool::GetString(j, "o", ""), R"({"k":1})");
}

struct JsonTextCase {
  const char* text;
  bool json;
};

class IsJsonTest : public ::testing::TestWithParam<JsonTextCase> {};

TEST_P(IsJsonTest, RecognisesJsonText) {
  EXPECT_EQ(JsonCheck::IsJson(GetParam().text), GetParam().json) << GetParam().text;
}

// Only an object or an array counts at the top level, so "42" and a quoted string are refused
// although they are valid JSON. Spaces and line breaks around the text are ignored. The content is
// really parsed: the unknown escape \q and the mismatched bracket in "[1,2}" both fail.
INSTANTIATE_TEST_SUITE_P(Table, IsJsonTest,
                         ::testing::Values(JsonTextCase{"", false}, JsonTextCase{"{}", true},
                                           JsonTextCase{" \r\n{\"a\":[1,2]}\n ", true}, JsonTextCase{"[]", true},
                                           JsonTextCase{"\t{}", false},  // tabs are not trimmed
                                           JsonTextCase{"{", false}, JsonTextCase{"{\"a\":}", false},
                                           JsonTextCase{"\"text\"", false}, JsonTextCase{"42", false},
                                           JsonTextCase{"{\"a\":\"\\q\"}", false}, JsonTextCase{"[1,2}", false},
                                           JsonTextCase{"<html></html>", false}));

}  // namespace
}  // namespace bd::test
