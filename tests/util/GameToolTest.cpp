/*
 * Checks a set of static helpers: number and age texts, hashing, local timestamps, JSON decoding
 * with redacted logs, scene lookups, delayed calls and replaceable sources for ids and server
 * time. Sources, the time scale and one flag are set through static members, so tests that change
 * them put them back. Scene and delay tests need a live engine, and delays advance only through
 * its Step calls.
 */
#include "util/GameTool.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "util/LogCapture.h"
#include "util/ScopedTimeZone.h"

namespace bd {
namespace {

using Clock = std::chrono::system_clock;

TEST(GameToolTest, SimplifyNumberTexts) {
  // The value is divided by the largest unit that fits and is not rounded, so 999999 gives
  // 999.999K instead of 1M. B is the last unit, which makes 5e12 read 5000B, and negative values
  // get no unit.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},           {999, "999"},          {999.5, "999.5"},        {1000, "1K"},
      {1500, "1.5K"},     {999999, "999.999K"},  {2000000, "2M"},         {1234567, "1.234567M"},
      {1234567890, "1.23456789B"}, {5e12, "5000B"}, {-5000, "-5000"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(GameTool::SimplifyNumber(value), text) << value;
}

TEST(GameToolTest, EncryptStringIsLowerCaseMd5OfUtf8) {
  EXPECT_EQ(GameTool::EncryptString("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(GameTool::EncryptString(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(GameTool::EncryptString("a"), "0cc175b9c0f1b6a831c399e269772661");  // leading zero kept
  EXPECT_EQ(GameTool::EncryptString("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
  // The explicit length keeps the leading zero byte, because a plain C string would end there and
  // hash as empty.
  EXPECT_EQ(GameTool::EncryptString(std::string("\x00\x01", 2)), "441077cc9e57554dd476bdfb8b8b8102");
}

TEST(GameToolTest, TimestampIsTheLocalWallClockNotUtc) {
  // In this zone notation the sign is reversed: CST-8 means eight hours ahead of UTC. The expected
  // value is therefore 86400 + 28800 = 115200.
  testing::ScopedTimeZone zone("CST-8");
  // 08:00:00 local on 1970-01-02 at UTC+8 is 1970-01-02 00:00 UTC.
  EXPECT_EQ(GameTool::GetTimestamp(Clock::time_point(std::chrono::seconds(86400))), 115200);
  EXPECT_EQ(GameTool::GetTimestamp(Clock::time_point(std::chrono::milliseconds(86400'500))), 115200);  // half: even
  // 86401.5 + 28800 = 115201.5 lies halfway, and the even neighbour is 115202.
  EXPECT_EQ(GameTool::GetTimestamp(Clock::time_point(std::chrono::milliseconds(86401'500))), 115202);
  // Declared second, so it is destroyed first and the two zones unwind in reverse order.
  testing::ScopedTimeZone utc("UTC0");
  EXPECT_EQ(GameTool::GetTimestamp(Clock::time_point(std::chrono::seconds(86400))), 86400);
}

TEST(GameToolTest, ServerAgeTexts) {
  const int64_t now = 1'700'000'000;
  // Upper bounds are inclusive: 3600 s still reads as 60 minutes, and one second more switches to
  // hours. Quotients are cut, so 90 s gives 1. A month counts as 30 days and a year as 360, which
  // puts the last switch at 360 * 86400 = 31104000. A start time in the future gets the smallest
  // text.
  const std::pair<int64_t, const char*> cases[] = {
      {-30, "Time: 1 minute ago"},        {0, "Time: 1 minute ago"},         {60, "Time: 1 minute ago"},
      {61, "Time: 1 minutes ago"},        {90, "Time: 1 minutes ago"},       {3600, "Time: 60 minutes ago"},
      {3601, "Time: 1 hours ago"},        {86400, "Time: 24 hours ago"},     {86401, "Time: 1 days ago"},
      {40 * 86400, "Time: 1 mouths ago"}, {31104000, "Time: 12 mouths ago"}, {31104001, "Time: 1 years ago"},
  };
  for (auto [age, text] : cases) EXPECT_EQ(GameTool::GetServerTianmeStr(now - age, now), text) << age;

  // The one-argument form reads the server clock from the source the game-server client sets.
  GameTool::SetServerTimeSource([] { return int64_t{1'000'000}; });
  EXPECT_EQ(GameTool::GetServerTianmeStr(1'000'000 - 7200), "Time: 2 hours ago");
  GameTool::SetServerTimeSource(nullptr);
}

// Decodes through its own FromJson, which leaves the default in place when a field is absent or
// has the wrong type.
struct Profile {
  int level = 0;
  std::string name;
  static Profile FromJson(const nlohmann::ordered_json& j) {
    Profile p;
    if (j.contains("level") && j["level"].is_number_integer()) p.level = j["level"].get<int>();
    if (j.contains("name") && j["name"].is_string()) p.name = j["name"].get<std::string>();
    return p;
  }
};

struct Pair {
  int a = 0;
  int b = 0;
};
// Pair has no FromJson and takes the library route instead. The generated mapping reads each field
// with at, so a missing key or a wrong type throws rather than leaving a default.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Pair, a, b)

TEST(GameToolTest, JsonToObjectDecodesByFieldNames) {
  auto p = GameTool::JsonToObject<Profile>(" \r\n{\"level\": 3, \"name\": \"Ann\", \"extra\": true}\n");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->level, 3);
  EXPECT_EQ(p->name, "Ann");
  auto q = GameTool::JsonToObject<Pair>(R"({"a":1,"b":2})");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->b, 2);
  auto d = GameTool::JsonDataToObject<Profile>(nlohmann::ordered_json{{"level", 9}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->level, 9);
}

TEST(GameToolTest, JsonToObjectFailuresAreLoggedAndNull) {
  testing::LogCapture log;
  // Text without the shape of a container is turned down with its own message, different from the
  // one for text that has the shape but cannot be decoded.
  EXPECT_EQ(GameTool::JsonToObject<Profile>("not json"), nullptr);
  EXPECT_EQ(log.Count("json转model失败，不是json数据: not json"), 1);
  EXPECT_EQ(GameTool::JsonToObject<Profile>("\t{}"), nullptr);  // tabs are not trimmed
  EXPECT_EQ(GameTool::JsonToObject<Profile>("{\"a\":}"), nullptr);
  // FromJson alone would return a default Profile here, since contains is false for an array. The
  // null therefore has to come from a check made outside it.
  EXPECT_EQ(GameTool::JsonToObject<Profile>("[1,2]"), nullptr);
  EXPECT_EQ(log.Count("json转model失败: [1,2]"), 1);
  EXPECT_EQ(GameTool::JsonToObject<Pair>(R"({"a":"x","b":2})"), nullptr);  // library mapping throws
  EXPECT_EQ(GameTool::JsonDataToObject<Profile>(nlohmann::ordered_json(5)), nullptr);
  EXPECT_EQ(log.Count("json转model失败: 5"), 1);
  for (const auto& l : log.lines) EXPECT_EQ(l.level, engine::LogLevel::Error) << l.text;
}

TEST(GameToolTest, DecodeFailureLinesNeverCarryASecret) {
  testing::LogCapture log;
  // This text is valid JSON but an array, so it fails on its shape and the log line quotes it.
  EXPECT_EQ(GameTool::JsonToObject<Profile>(R"([{"authorization":"tok-9f8e7d","level":1}])"), nullptr);
  // The closing brace is missing, so the text cannot be parsed and the masking has to work on the
  // raw characters.
  EXPECT_EQ(GameTool::JsonToObject<Profile>(R"({"password": "5f4dcc3b", "client_secret":"pi_123_secret_456")"),
            nullptr);
  EXPECT_FALSE(log.Contains("tok-9f8e7d"));
  EXPECT_FALSE(log.Contains("5f4dcc3b"));
  EXPECT_FALSE(log.Contains("pi_123_secret_456"));
  EXPECT_TRUE(log.Contains(R"("authorization":"***")"));
  EXPECT_TRUE(log.Contains(R"("level":1)"));  // the rest stays readable
  // A number is masked too and becomes a quoted string, while spacing and the other fields stay as
  // they were.
  EXPECT_EQ(GameTool::RedactSecrets(R"({"CreditCardCVC": 123, "id": 4})"), R"({"CreditCardCVC": "***", "id": 4})");
}

class GameToolSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Builds panel/bottom/btn_ok and panel/other, so the tests can look up paths of one and of two
    // steps.
    scene = eng.Scenes().ActiveScene();
    panel = scene->CreateObject("panel");
    button = scene->CreateObject("btn_ok", scene->CreateObject("bottom", panel->transform())->transform());
    other = scene->CreateObject("other", panel->transform());
  }
  engine::Engine eng;
  engine::Scene* scene = nullptr;
  engine::GameObject* panel = nullptr;
  engine::GameObject* button = nullptr;
  engine::GameObject* other = nullptr;
};

struct Marker : engine::Component {
  int value = 0;
};

TEST_F(GameToolSceneTest, InitializeSceneObjectFillsOnlyAnEmptySlot) {
  engine::GameObject* slot = nullptr;
  GameTool::InitializeSceneObject(slot, panel->transform(), "bottom/btn_ok");
  EXPECT_EQ(slot, button);
  // The slot already holds the button, so this valid path must not replace it.
  GameTool::InitializeSceneObject(slot, panel->transform(), "other");
  EXPECT_EQ(slot, button);
  engine::GameObject* self = nullptr;
  GameTool::InitializeSceneObject(self, panel->transform(), "");
  EXPECT_EQ(self, panel);
  engine::GameObject* missing = nullptr;
  GameTool::InitializeSceneObject(missing, panel->transform(), "bottom/nothing");
  EXPECT_EQ(missing, nullptr);
  GameTool::InitializeSceneObject(missing, nullptr, "other");
  EXPECT_EQ(missing, nullptr);
  // A Handle slot is filled by the same rule as a raw pointer.
  engine::Handle<engine::GameObject> handle;
  GameTool::InitializeSceneObject(handle, panel->transform(), "other");
  EXPECT_EQ(handle.get(), other);
}

TEST_F(GameToolSceneTest, InitializeCompontFindsOrAddsTheComponent) {
  // Added beforehand, so comparing pointers shows that the lookup returned this component and did
  // not create another.
  Marker* existing = other->AddComponent<Marker>([](Marker& m) { m.value = 7; });
  Marker* slot = nullptr;
  GameTool::InitializeCompont(slot, panel->transform(), "other");
  EXPECT_EQ(slot, existing);

  // The button has no Marker yet, so the call adds one and stores it in the slot.
  Marker* added = nullptr;
  GameTool::InitializeCompont(added, panel->transform(), "bottom/btn_ok");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(button->GetComponent<Marker>(), added);

  // A filled slot is never changed, even when the path names another child.
  GameTool::InitializeCompont(slot, panel->transform(), "bottom/btn_ok");
  EXPECT_EQ(slot, existing);
  // With no object at the path there is nothing to add a component to, and the slot stays null.
  Marker* missing = nullptr;
  GameTool::InitializeCompont(missing, panel->transform(), "nothing");
  EXPECT_EQ(missing, nullptr);
}

TEST(GameToolDelayTest, DelayActionRunsOnRealTimeWhateverTheTimeScale) {
  engine::Engine eng;
  // With scale 0 scaled time stands still, which separates the two kinds of delay.
  engine::Time::SetTimeScale(0);
  int real = 0, scaled = 0;
  GameTool::DelayAction([&] { ++real; }, 0.5f);
  GameTool::DelayNoUpdateAction([&] { ++scaled; }, 0.5f);
  for (int i = 0; i < 20; ++i) eng.Step(0.02f);  // 0.4 s
  EXPECT_EQ(real, 0);
  for (int i = 0; i < 10; ++i) eng.Step(0.02f);  // 0.6 s
  EXPECT_EQ(real, 1);
  EXPECT_EQ(scaled, 0);  // the game is paused
  engine::Time::SetTimeScale(1);
  // Another 30 * 0.02 = 0.6 s, now at normal scale, carries the scaled delay past its 0.5 s.
  for (int i = 0; i < 30; ++i) eng.Step(0.02f);
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(real, 1);  // once only
}

TEST(GameToolDelayTest, DelayedCallsSurviveASceneLoad) {
  engine::Engine eng;
  eng.Scenes().Register("Next", [](engine::Scene&) {});
  int calls = 0;
  // Scheduled in the old scene and due after the load; the ten steps below cover 0.2 s.
  GameTool::DelayAction([&] { ++calls; }, 0.1f);
  eng.Scenes().LoadScene("Next");
  for (int i = 0; i < 10; ++i) eng.Step(0.02f);
  EXPECT_EQ(calls, 1);
}

TEST(GameToolTest, AttributionIdAndPlaceholders) {
  EXPECT_FALSE(GameTool::HasAttributionId());
  EXPECT_EQ(GameTool::GetAttributionId(), "NONE_APPSFLYER_ID");
  // A source that returns an empty id counts the same as having no source.
  GameTool::SetAttributionIdSource([] { return std::string(); });
  EXPECT_FALSE(GameTool::HasAttributionId());
  GameTool::SetAttributionIdSource([] { return std::string("1700000000000-42"); });
  EXPECT_TRUE(GameTool::HasAttributionId());
  EXPECT_EQ(GameTool::GetAttributionId(), "1700000000000-42");
  GameTool::SetAttributionIdSource(nullptr);
  GameTool::SetUDIDSource([] { return std::string("device-1"); });
  EXPECT_EQ(GameTool::GetUDID(), "device-1");
  GameTool::SetUDIDSource(nullptr);
  EXPECT_EQ(GameTool::GetBundleId(), "com.bladeduel.game");
}

TEST(GameToolTest, SmallHelpers) {
  EXPECT_TRUE(GameTool::IsFloatEqual(0.1f + 0.2f, 0.3f));
  // A difference of 0.0001 is already too large to count as equal.
  EXPECT_FALSE(GameTool::IsFloatEqual(1.0f, 1.0001f));
  // Centre (1, 2), a quarter turn in radians and radius 10 give (1 + 0, 2 + 10).
  engine::Vec2 p = GameTool::Polar(1, 2, 3.14159265f / 2, 10);
  EXPECT_NEAR(p.x, 1, 1e-4);
  EXPECT_NEAR(p.y, 12, 1e-4);
  // A key whose value is null still counts as present, but an array element with the same text is
  // not a key.
  EXPECT_TRUE(GameTool::JsonHasKey(nlohmann::ordered_json{{"k", nullptr}}, "k"));
  EXPECT_FALSE(GameTool::JsonHasKey(nlohmann::ordered_json::array({"k"}), "k"));
  EXPECT_FALSE(GameTool::bShowCloseADTips);
  GameTool::ShowADCloseTips();
  EXPECT_TRUE(GameTool::bShowCloseADTips);
  GameTool::bShowCloseADTips = false;
}

}  // namespace
}  // namespace bd
