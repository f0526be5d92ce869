/*
 * Tests ParseAppOptions by handing it command lines as main would receive them. The Parse helper
 * builds argv from a list of strings, and the tests read the result: options is set when the run
 * may start, otherwise exitCode tells how the program should end, 2 for bad input and 0 for help.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace {

bd::ParseResult Parse(std::vector<std::string> args) {
  // The program name takes slot 0, as in a real argv. It is inserted before the pointers are
  // taken, because inserting moves the strings and would leave earlier pointers invalid.
  args.insert(args.begin(), "bladeduel");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return bd::ParseAppOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(AppOptionsTest, ParsesTheRunsTheReadmeShows) {
  // The value -5 starts with a dash, yet it must be read as the seed and not as another option.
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
  // No seed given is kept apart from any number, 0 included.
  EXPECT_FALSE(d.options->seed.has_value());
  EXPECT_EQ(d.options->matches, 1);
  EXPECT_FALSE(d.options->practice);
  auto p = Parse({"--headless", "--bot", "--practice", "--games", "3"});
  ASSERT_TRUE(p.options);
  EXPECT_TRUE(p.options->practice);
  EXPECT_EQ(p.options->games, 3);
}

TEST(AppOptionsTest, BadInputEndsWithStatusTwo) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},          {"--frames", "-3"},         {"--frames", "ten"},       {"--scene", "Nowhere"},
      {"--matches", "0"},   {"--time-scale", "0"},      {"--bot-skill", "1.5"},    {"--assets", "/no/such/dir"},
      {"--width", "10"},    {"positional"},             {"--ca-file", "/no/such/ca.pem"},
      {"--practice"},  // the bot's practice: without the bot nobody would play it
      // Another machine only over https.
      {"--server", "http://api.example.com/api/"}, {"--analytics", "http://10.0.0.2:8080/analytics/"},
  };
  for (const auto& args : bad) {
    auto r = Parse(args);
    EXPECT_FALSE(r.options) << args[0];
    EXPECT_EQ(r.exitCode, 2) << args[0];
  }
}

TEST(AppOptionsTest, ServerAddressesAndTheCaFile) {
  auto r = Parse({"--server", "https://api.example.com/api/", "--analytics", "http://127.0.0.1:8080/analytics/",
                  "--ca-file", "/etc/hostname"});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.options->server, "https://api.example.com/api/");
  EXPECT_EQ(r.options->analytics, "http://127.0.0.1:8080/analytics/");
  EXPECT_EQ(r.options->caFile, "/etc/hostname");
  EXPECT_TRUE(Parse({"--server", "http://localhost:8080/api/"}).options);
}

TEST(AppOptionsTest, HelpExitsWithZero) {
  auto r = Parse({"--help"});
  // Options are empty here as with bad input, so a caller has to use exitCode to tell the two
  // apart.
  EXPECT_FALSE(r.options);
  EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
