/*
 * Checks how text is joined from mixed argument types and how the reused builders behave. Concat
 * must return text of its own, while the shared builder is handed out by reference and cleared on
 * each request.
 */
#include "util/QString.h"

#include <gtest/gtest.h>

namespace bd {
namespace {

TEST(QStringTest, ConcatenatesPartsInTheirTextForm) {
  EXPECT_EQ(QString::Concat("Iap_", "12"), "Iap_12");
  EXPECT_EQ(QString::Concat(std::string("Iap_"), std::string("12"), "_succeed"), "Iap_12_succeed");
  EXPECT_EQ(QString::Concat("level ", 15, " stage ", -2), "level 15 stage -2");
  EXPECT_EQ(QString::Concat("money ", 2.5f, " ", 0.1), "money 2.5 0.1");
  EXPECT_EQ(QString::Concat("on ", true, "/", false), "on True/False");
  // A null char pointer and nullptr both add nothing, so only x, y and z are left.
  EXPECT_EQ(QString::Concat('x', std::string_view("y"), static_cast<const char*>(nullptr), nullptr, "z"), "xyz");
  EXPECT_EQ(QString::Concat(), "");
  // The value does not fit in 32 bits, so a narrowing conversion would show here.
  EXPECT_EQ(QString::Concat(int64_t{-9000000000}), "-9000000000");
}

TEST(QStringTest, ResultsDoNotShareTheReusedBuffer) {
  // Kept across the second call, which would overwrite it if the result still pointed into the
  // buffer.
  std::string a = QString::Concat("first", "-", "text");
  std::string b = QString::Concat("second");
  EXPECT_EQ(a, "first-text");
  EXPECT_EQ(b, "second");
}

TEST(QStringTest, SharedBuilderComesBackEmpty) {
  std::string& sb = QString::GetShareStringBuilder();
  sb += "left over";
  std::string& again = QString::GetShareStringBuilder();
  EXPECT_EQ(&sb, &again);
  EXPECT_TRUE(again.empty());
  // Concat uses the other builder, so a text being built survives it.
  again += "building";
  std::string c = QString::Concat("a", "b");
  EXPECT_EQ(again, "building");
  EXPECT_EQ(c, "ab");
}

}  // namespace
}  // namespace bd
