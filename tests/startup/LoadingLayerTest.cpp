/*
 * Checks a loading veil with a spinning picture on a bare engine scene: which instance the static
 * pointer keeps, and that showing and hiding leave a single spin running at constant speed.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "startup/LoadingLayer.h"

namespace bd {
namespace {

class LoadingLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Scene& s = *eng.Scenes().ActiveScene();
    veil = s.CreateObject("bgImage");
    veil->SetActive(false);
    picture = s.CreateObject("image", veil->transform());
    layer = s.CreateObject("LoadingLayer")->AddComponent<LoadingLayer>([this](LoadingLayer& l) {
      l.bgImage = veil;
      l.image = picture;
    });
  }
  void Run(float seconds) {
    // Rounds to the nearest frame, so 0.3 s is 18 steps and 0.9 s is 54.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) eng.Step(1.0f / 60.0f);
  }
  engine::Engine eng;
  engine::GameObject* veil = nullptr;
  engine::GameObject* picture = nullptr;
  LoadingLayer* layer = nullptr;
};

TEST_F(LoadingLayerTest, FirstInstanceIsKept) {
  EXPECT_EQ(LoadingLayer::intance, layer);
  auto* second = eng.Scenes().ActiveScene()->CreateObject("second")->AddComponent<LoadingLayer>();
  EXPECT_EQ(LoadingLayer::intance, layer);
  engine::Destroy(layer->gameObject());
  // The destruction takes effect during this step, after which the pointer must have let go of the
  // layer.
  eng.Step(1.0f / 60.0f);
  EXPECT_NE(LoadingLayer::intance, layer);
  (void)second;
}

TEST_F(LoadingLayerTest, SpinsAFullTurnEveryOnePointTwoSecondsAtConstantSpeed) {
  layer->showUI();
  EXPECT_TRUE(veil->activeSelf());
  Run(0.3f);
  // A turn of -360 degrees in 1.2 s is -300 a second: -90 after 0.3 s, and -450 after 1.5 s, which
  // reads as -90 again.
  EXPECT_NEAR(picture->transform()->localRotation(), -90, 0.5f);
  Run(0.3f);
  EXPECT_NEAR(picture->transform()->localRotation(), -180, 0.5f);
  Run(0.9f);  // 1.5 s: into the second turn
  EXPECT_NEAR(picture->transform()->localRotation(), -90, 0.5f);

  layer->hideUI();
  EXPECT_FALSE(veil->activeSelf());
  EXPECT_TRUE(layer->spin()->IsActive());  // keeps turning underneath
  layer->showUI();  // shown again: still one spin
  Run(0.3f);
  EXPECT_EQ(eng.Tweens().ActiveCount(), 1);
}

}  // namespace
}  // namespace bd
