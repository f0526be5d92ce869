/*
 * Checks which component a singleton type's static Instance points to while objects are created,
 * duplicated, destroyed and carried over a scene load. Instance outlives each test's own engine,
 * so both tests rely on it being null at the start.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "ui/Singleton.h"

namespace bd {
namespace {

struct Counter : Singleton<Counter> {};

class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::SetEcho(false); }
  void TearDown() override { engine::Log::SetEcho(true); }
  engine::Engine eng;
  engine::Scene& S() { return *eng.Scenes().ActiveScene(); }
};

TEST_F(SingletonTest, FirstInstanceWinsAndADuplicateRemovesItsObject) {
  auto* first = S().CreateObject("first")->AddComponent<Counter>();
  engine::GameObject* dupObj = S().CreateObject("dup");
  // Taken before the step, because afterwards dupObj may point at a destroyed object and only the
  // handle can tell.
  auto dupHandle = dupObj->handle();
  dupObj->AddComponent<Counter>();
  EXPECT_EQ(Counter::Instance, first);
  eng.Step(1.0f / 60.0f);
  EXPECT_FALSE(dupHandle);
  EXPECT_EQ(Counter::Instance, first);  // the duplicate going does not unhook the winner
}

TEST_F(SingletonTest, PersistentInstanceSurvivesASceneLoadAndATransientOneDoesNot) {
  eng.Scenes().Register("next", [](engine::Scene&) {});
  S().CreateObject("kept")->AddComponent<Counter>([](Counter& c) { c._IsPersistent = true; });
  Counter* kept = Counter::Instance;
  eng.Scenes().LoadScene("next");
  EXPECT_EQ(Counter::Instance, kept);
  EXPECT_TRUE(kept->IsAlive());
  // A persistent instance has to be destroyed by hand; left alive, it would win over the transient
  // one added below.
  engine::Destroy(kept->gameObject());
  eng.Step(1.0f / 60.0f);
  EXPECT_EQ(Counter::Instance, nullptr);

  S().CreateObject("transient")->AddComponent<Counter>();
  ASSERT_NE(Counter::Instance, nullptr);
  eng.Scenes().LoadScene("next");
  EXPECT_EQ(Counter::Instance, nullptr);
}

}  // namespace
}  // namespace bd
