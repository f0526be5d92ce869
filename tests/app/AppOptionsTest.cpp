#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace {

bd::ParseResult Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "bladeduel");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return bd::ParseAppOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(AppOptionsTest, ParsesTheRunsTheReadmeShows) {
  auto r = Parse({"--headless", "--bot", "--scene", "GameScene", "--games", "20", "--json", "--seed", "-5"});
  ASSERT_TRUE(r.options);
  EXPECT_TRUE(r.options->headless);
  EXPECT_TRUE(r.options->bot);
  EXPECT_EQ(r.options->scene, "GameScene");
  EXPECT_EQ(r.options->games, 20);
  EXPECT_EQ(r.options->seed, -5);
  auto d = Parse({});
  ASSERT_TRUE(d.options);
  EXPECT_EQ(d.options->scene, "LoadingScene");
  EXPECT_FALSE(d.options->seed.has_value());
  EXPECT_EQ(d.options->matches, 1);
}

TEST(AppOptionsTest, BadInputEndsWithStatusTwo) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},          {"--frames", "-3"},         {"--frames", "ten"},       {"--scene", "Nowhere"},
      {"--matches", "0"},   {"--time-scale", "0"},      {"--bot-skill", "1.5"},    {"--assets", "/no/such/dir"},
      {"--width", "10"},    {"positional"},
  };
  for (const auto& args : bad) {
    auto r = Parse(args);
    EXPECT_FALSE(r.options) << args[0];
    EXPECT_EQ(r.exitCode, 2) << args[0];
  }
}

TEST(AppOptionsTest, HelpExitsWithZero) {
  auto r = Parse({"--help"});
  EXPECT_FALSE(r.options);
  EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
