// JSON texts from the network are refused beyond a size and a nesting depth.
#include <gtest/gtest.h>

#include <string>

#include "util/JsonText.h"

namespace bd::server::test {
namespace {

// Wraps `inner` in `depth` arrays: `Nested(2)` gives [[1]].
std::string Nested(size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonText, DepthAndSizeLimits) {
  struct Case {
    const char* name;
    std::string text;
    size_t maxBytes;
    size_t maxDepth;
    bool parsed;
  };
  // Each refusal should have one cause. The deep texts stay below the 1 << 20 byte limit (200000
  // levels take 400001 bytes), so only depth can refuse them, and "abcd" is exactly 6 bytes with
  // its quotes. In the escaped backslash case, a scan that took the closing quote as escaped would
  // miss the second array level.
  const Case cases[] = {
      {"flat object", R"({"a":"b","c":1})", 100, 1, true},
      {"at the depth limit", Nested(32), 1000, 32, true},
      {"one past the depth limit", Nested(33), 1000, 32, false},
      {"objects count like arrays", R"({"a":{"b":{"c":1}}})", 100, 2, false},
      {"brackets inside strings do not count", R"(["[[[[{{{{", "\"[[[["])", 100, 1, true},
      {"an escaped backslash ends the escape", R"(["\\", [1]])", 100, 1, false},
      {"deep beyond any stack", Nested(200000), 1 << 20, 32, false},
      {"unbalanced deep text", std::string(100000, '['), 1 << 20, 32, false},
      {"at the size limit", R"("abcd")", 6, 32, true},
      {"past the size limit", R"("abcde")", 6, 32, false},
      {"not JSON", "{nope", 100, 32, false},
      {"empty", "", 100, 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused text comes back as a discarded value, so the check is negated to compare with
    // `parsed`.
    EXPECT_EQ(!JsonText::Parse(c.text, c.maxBytes, c.maxDepth).is_discarded(), c.parsed);
  }
}

}  // namespace
}  // namespace bd::server::test
