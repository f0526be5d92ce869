#include "physics/PhysicsTestSupport.h"

namespace bd::engine::test {
namespace {

// Bodies and static shapes kept across scene loads continue in the persistent scene's world,
// whether the old scene's world steps once more before it goes or is torn down at once.
class KeptAcrossLoads : public PhysicsFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptAcrossLoads, BodyKeepsFallingAndColliding) {
  eng.Scenes().Register("Next", [](Scene&) {});
  GameObject* floor = Object("Floor", {0, -3});
  floor->AddComponent<BoxCollider2D>([](BoxCollider2D& c) { c.SetSize({10, 1}); });
  GameObject* o = Object("Kept", {0, 0});
  auto* rb = o->AddComponent<Rigidbody2D>();
  auto* col = o->AddComponent<BoxCollider2D>();
  auto* rec = o->AddComponent<ContactRecorder>();
  Frames(10);
  float y = o->transform()->position().y;
  Vec2 v = rb->velocity();
  eng.Scenes().DontDestroyOnLoad(o);
  eng.Scenes().DontDestroyOnLoad(floor);
  if (GetParam()) Frames(2);  // the old world notices the move first
  eng.Scenes().LoadScene("Next");
  Frames(2);
  EXPECT_TRUE(rb->IsSimulating());
  EXPECT_EQ(col->attachedRigidbody(), rb);
  EXPECT_LT(o->transform()->position().y, y);
  EXPECT_LT(rb->velocity().y, v.y);  // still gathering speed: nothing was reset
  Seconds(1.5f);
  ASSERT_EQ(rec->collisions.size(), 1u);
  EXPECT_EQ(rec->collisions[0].gameObject->name(), "Floor");
  EXPECT_NEAR(o->transform()->position().y, -2, 0.05f);
  PhysicsWorld& kept = PhysicsWorld::Of(eng.Scenes().PersistentScene());
  EXPECT_EQ(kept.rigidbodies().size(), 1u);
  EXPECT_EQ(kept.colliders().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Physics, KeptAcrossLoads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SteppedBeforeLoad" : "LoadedAtOnce"; });

}  // namespace
}  // namespace bd::engine::test
