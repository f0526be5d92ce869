#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "ServerOptions.h"
#include "config/ServerConfig.h"

namespace bd::server::test {

// One value of a setting and whether the shipped config file takes it in its place.
struct SettingCase {
  nlohmann::json value;
  bool taken;
};

// Each value of `section`.`key` over the shipped file: a taken one is what `read` finds in the
// loaded config, a refused one stops the load with an error that names the key.
inline void ExpectSettingCases(const std::string& section, const std::string& key, std::initializer_list<SettingCase> cases,
                               const std::function<int(const ServerConfig&)>& read) {
  for (const SettingCase& c : cases) {
    ServerConfig config;
    std::string error;
    const bool loaded = config.Load(ServerOptions().configPath, {{section, {{key, c.value}}}}, &error);
    EXPECT_EQ(loaded, c.taken) << key << " = " << c.value;
    if (c.taken) {
      EXPECT_EQ(read(config), c.value.get<int>());
    } else {
      EXPECT_NE(error.find(key), std::string::npos) << error;
    }
  }
}

}  // namespace bd::server::test
