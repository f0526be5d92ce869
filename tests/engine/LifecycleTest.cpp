#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

using namespace bd::engine;

namespace {

std::vector<std::string>* g_log = nullptr;

struct Probe : Component {
  std::string id = "p";
  int designerValue = 0;
  int valueSeenInAwake = -1;
  void Awake() override { valueSeenInAwake = designerValue; g_log->push_back(id + ":Awake"); }
  void OnEnable() override { g_log->push_back(id + ":OnEnable"); }
  void Start() override { g_log->push_back(id + ":Start"); }
  void Update() override { g_log->push_back(id + ":Update"); }
  void LateUpdate() override { g_log->push_back(id + ":LateUpdate"); }
  void OnDisable() override { g_log->push_back(id + ":OnDisable"); }
  void OnDestroy() override { g_log->push_back(id + ":OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  Scene& S() { return *engine.Scenes().ActiveScene(); }
  std::vector<std::string> log;
  Engine engine;
};

TEST_F(LifecycleTest, CallbacksRunInEngineOrder) {
  auto* obj = S().CreateObject("a");
  obj->AddComponent<Probe>();
  EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
  engine.Step(1 / 60.f);
  engine.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable", "p:Start", "p:Update", "p:LateUpdate",
                                           "p:Update", "p:LateUpdate"}));
}

TEST_F(LifecycleTest, InitRunsBeforeAwakeAndScopeDefersAwake) {
  Probe* p = nullptr;
  {
    Scene::AwakeScope scope(S());
    auto* obj = S().CreateObject("a");
    p = obj->AddComponent<Probe>([](Probe& c) { c.designerValue = 7; });
    p->designerValue = 9;  // set later inside the scope, still before Awake
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(p->valueSeenInAwake, 9);
}

TEST_F(LifecycleTest, InactiveObjectAwakesWhenActivated) {
  auto* parent = S().CreateObject("parent");
  parent->SetActive(false);
  auto* child = S().CreateObject("child", parent->transform());
  child->AddComponent<Probe>();
  engine.Step(0.016f);
  EXPECT_TRUE(log.empty());
  parent->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(log.back(), "p:OnDisable");
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndHandlesReadAbsent) {
  auto* obj = S().CreateObject("a");
  auto* child = S().CreateObject("b", obj->transform());
  auto* p = child->AddComponent<Probe>();
  Handle<GameObject> h = obj->handle();
  Handle<Probe> hp = p->handle<Probe>();
  engine.Step(0.016f);
  Destroy(obj);
  EXPECT_TRUE(h);  // still there until the frame ends
  EXPECT_NE(S().Find("a"), nullptr);
  engine.Step(0.016f);
  EXPECT_FALSE(h);
  EXPECT_FALSE(hp);
  EXPECT_EQ(hp.get(), nullptr);
  EXPECT_EQ(S().Find("a"), nullptr);
  EXPECT_EQ(log.back(), "p:OnDestroy");
}

TEST_F(LifecycleTest, DestroyedDuringUpdateStillFinishesFrame) {
  struct Killer : Component {
    Handle<GameObject> victim;
    void Update() override {
      if (GameObject* v = victim.get()) Destroy(v);
    }
  };
  auto* victim = S().CreateObject("victim");
  victim->AddComponent<Probe>();
  auto* k = S().CreateObject("killer")->AddComponent<Killer>();
  k->victim = victim->handle();
  engine.Step(0.016f);
  engine.Step(0.016f);
  // The victim updated in the frame it was destroyed in, then was gone.
  int updates = 0;
  for (auto& l : log) updates += l == "p:Update";
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(log.back(), "p:OnDestroy");
}

TEST_F(LifecycleTest, ComponentDestroyLeavesObject) {
  auto* obj = S().CreateObject("a");
  auto* p = obj->AddComponent<Probe>();
  Destroy(p);
  engine.Step(0.016f);
  EXPECT_EQ(obj->GetComponent<Probe>(), nullptr);
  EXPECT_TRUE(obj->IsAlive());
}

TEST_F(LifecycleTest, ObjectsSurviveSceneLoadOnlyWhenMarked) {
  engine.Scenes().Register("One", [](Scene& s) { s.CreateObject("fromOne")->AddComponent<Probe>(); });
  engine.Scenes().Register("Two", [](Scene& s) { s.CreateObject("fromTwo"); });
  engine.Scenes().LoadScene("One");
  auto* keeper = S().CreateObject("keeper");
  engine.Scenes().DontDestroyOnLoad(keeper);
  Handle<GameObject> k = keeper->handle();
  Handle<GameObject> one = S().Find("fromOne")->handle();
  engine.Scenes().LoadScene("Two");
  EXPECT_TRUE(k);
  EXPECT_FALSE(one);
  EXPECT_EQ(S().name(), "Two");
  EXPECT_NE(S().Find("fromTwo"), nullptr);
  EXPECT_EQ(engine.Scenes().PersistentScene().Find("keeper"), keeper);
}

TEST_F(LifecycleTest, LoadRequestedDuringFrameHappensAtItsEnd) {
  std::vector<std::string> loaded;
  engine.Scenes().OnSceneLoaded([&](const std::string& n) { loaded.push_back(n); });
  engine.Scenes().Register("Next", [](Scene&) {});
  struct Loader : Component {
    void Update() override { Engine::Get().Scenes().LoadScene("Next"); }
  };
  S().CreateObject("x")->AddComponent<Loader>();
  engine.Step(0.016f);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Next"}));
  EXPECT_FALSE(engine.Scenes().LoadScene("Missing"));
}

TEST_F(LifecycleTest, AsyncLoadReportsRisingProgress) {
  engine.Scenes().Register("Async", [](Scene& s) { s.CreateObject("built"); });
  auto op = engine.Scenes().LoadSceneAsync("Async");
  float last = -1;
  int frames = 0;
  while (!op->isDone && frames < 100) {
    EXPECT_GE(op->progress, last);
    last = op->progress;
    EXPECT_EQ(S().Find("built"), nullptr);
    engine.Step(0.016f);
    ++frames;
  }
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_GT(frames, 1);
  EXPECT_NE(S().Find("built"), nullptr);
}

}  // namespace
