#include <gtest/gtest.h>

#include <functional>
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

namespace {

// A component with no Update or LateUpdate of its own, among ones that have them.
struct Quiet : Component {};

// Does something to the scene in its Update.
struct Actor : Component {
  std::string id;
  std::function<void()> act;
  void Update() override {
    g_log->push_back(id + ":Update");
    if (act) act();
  }
};

}  // namespace

TEST_F(LifecycleTest, UpdatesFollowObjectAndComponentOrderAcrossChanges) {
  auto* a = S().CreateObject("a");
  auto* b = S().CreateObject("b");
  a->AddComponent<Quiet>();
  a->AddComponent<Probe>([](Probe& p) { p.id = "a1"; });
  b->AddComponent<Probe>([](Probe& p) { p.id = "b1"; });
  b->AddComponent<Quiet>();
  engine.Step(1 / 60.f);
  // Added later to the first object: it runs before the second object's components.
  a->AddComponent<Probe>([](Probe& p) { p.id = "a2"; });
  engine.Step(1 / 60.f);
  log.clear();
  engine.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"a1:Update", "a2:Update", "b1:Update", "a1:LateUpdate", "a2:LateUpdate",
                                           "b1:LateUpdate"}));
  // Disabled, inactive and destroyed components are left out; back on, they run in place again.
  a->GetComponents<Probe>()[0]->SetEnabled(false);
  b->SetActive(false);
  log.clear();
  engine.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"a2:Update", "a2:LateUpdate"}));
  a->GetComponents<Probe>()[0]->SetEnabled(true);
  b->SetActive(true);
  Destroy(a->GetComponents<Probe>()[1]);
  engine.Step(1 / 60.f);
  log.clear();
  engine.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"a1:Update", "b1:Update", "a1:LateUpdate", "b1:LateUpdate"}));
}

TEST_F(LifecycleTest, AnUpdateThatChangesTheSceneLeavesTheRestOfThePassAsItWas) {
  auto* a = S().CreateObject("a");
  auto* b = S().CreateObject("b");
  a->AddComponent<Actor>([&](Actor& x) {
    x.id = "a1";
    // Deactivates its own object, adds a component and an object, destroys the other object.
    x.act = [&, a, b] {
      if (x.act == nullptr) return;
      a->SetActive(false);
      a->AddComponent<Probe>([](Probe& p) { p.id = "late"; });
      S().CreateObject("c")->AddComponent<Probe>([](Probe& p) { p.id = "c1"; });
      Destroy(b);
      x.act = nullptr;
    };
  });
  a->AddComponent<Actor>([](Actor& x) { x.id = "a2"; });
  b->AddComponent<Actor>([](Actor& x) { x.id = "b1"; });
  engine.Step(1 / 60.f);
  // The rest of the deactivated object still ran, and so did the object marked for destruction;
  // what was created waits for its Start (on the inactive object, for its Awake too).
  EXPECT_EQ(log, (std::vector<std::string>{"a1:Update", "c1:Awake", "c1:OnEnable", "a2:Update", "b1:Update"}));
  a->SetActive(true);
  log.clear();
  engine.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"late:Start", "c1:Start", "a1:Update", "a2:Update", "late:Update",
                                           "c1:Update", "late:LateUpdate", "c1:LateUpdate"}));
}

// The walks leave out components that have not started; one on an object hidden for many
// frames joins them, in its place, in the frame it starts (nothing else changed the scene).
TEST_F(LifecycleTest, AComponentThatStartsLateRunsInItsPlaceThatFrame) {
  auto* a = S().CreateObject("a");
  auto* hidden = S().CreateObject("hidden");
  auto* b = S().CreateObject("b");
  a->AddComponent<Probe>([](Probe& p) { p.id = "a"; });
  hidden->SetActive(false);
  hidden->AddComponent<Probe>([](Probe& p) { p.id = "h"; });
  b->AddComponent<Probe>([](Probe& p) { p.id = "b"; });
  for (int i = 0; i < 5; ++i) engine.Step(1 / 60.f);
  log.clear();
  hidden->SetActive(true);
  engine.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"h:Awake", "h:OnEnable", "h:Start", "a:Update", "h:Update", "b:Update",
                                           "a:LateUpdate", "h:LateUpdate", "b:LateUpdate"}));
  // Hidden again and shown again: it was started once, so it runs in place without a Start.
  hidden->SetActive(false);
  engine.Step(1 / 60.f);
  hidden->SetActive(true);
  log.clear();
  engine.Step(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Update", "h:Update", "b:Update", "a:LateUpdate", "h:LateUpdate",
                                           "b:LateUpdate"}));
}

// A handle widened to a base reads the same object (its address adjusted as a pointer's is), and
// reads absent once reset, once the object is destroyed, and once its memory is freed.
struct Extra {
  virtual ~Extra() = default;
  int pad = 1;
};
struct TwoBases : Extra, Component {};

TEST_F(LifecycleTest, HandlesWidenResetAndOutliveTheirObjects) {
  auto* obj = S().CreateObject("a");
  auto* c = obj->AddComponent<TwoBases>();
  Handle<TwoBases> exact = c->handle<TwoBases>();
  Handle<Component> wide = exact;
  EXPECT_EQ(wide.get(), static_cast<Component*>(c));
  EXPECT_NE(static_cast<void*>(wide.get()), static_cast<void*>(c));  // the base sits past the first one
  Handle<Component> cleared = wide;
  cleared.reset();
  EXPECT_EQ(cleared.get(), nullptr);
  EXPECT_EQ(Handle<Component>().get(), nullptr);
  EXPECT_EQ(Handle<Component>(nullptr).get(), nullptr);
  Destroy(obj);
  engine.Step(0.016f);
  EXPECT_EQ(exact.get(), nullptr);
  EXPECT_EQ(wide.get(), nullptr);
  // The scene let go of it: the handles' object is freed, and they still read absent.
  EXPECT_TRUE(exact.weak().expired());
  EXPECT_FALSE(wide);
}
