#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Scene.h"

using namespace bd::engine;

namespace {

// What the systems of a frame did, in order: "A:Pre:p" is A's PreUpdate on the persistent
// scene, ":a" the active one.
using Log = std::vector<std::string>;

enum class Hook { Pre, Post, End };

struct Recorder : EngineSystem {
  Recorder(std::string n, Log& l) : name(std::move(n)), log(l) {}
  ~Recorder() override { log.push_back(name + ":Gone"); }

  void PreUpdate(Scene& s) override { Record(Hook::Pre, &s); }
  void PostUpdate(Scene& s) override { Record(Hook::Post, &s); }
  void EndFrame() override { Record(Hook::End, nullptr); }

  void Record(Hook h, Scene* s) {
    static const char* kNames[] = {"Pre", "Post", "End"};
    std::string entry = name + ":" + kNames[static_cast<int>(h)];
    if (s) entry += s == &Engine::Get().Scenes().PersistentScene() ? ":p" : ":a";
    log.push_back(entry);
    // Acts once, in the first call of its hook (the persistent scene's, for the scene hooks).
    if (act && h == actIn) std::exchange(act, nullptr)();
  }

  std::string name;
  Log& log;
  Hook actIn = Hook::Pre;
  std::function<void()> act;
};

class SystemsTest : public ::testing::Test {
 protected:
  SystemsTest() { engine.emplace(); }
  // A new engine for the next case of a table.
  void Fresh() {
    engine.reset();
    engine.emplace();
  }
  Recorder* Add(const std::string& name) {
    auto r = std::make_shared<Recorder>(name, log);
    Recorder* raw = r.get();
    engine->AddSystem(std::move(r));
    return raw;
  }
  // Runs one frame and hands back what it logged.
  Log Frame() {
    log.clear();
    engine->Step(1 / 60.f);
    return std::exchange(log, {});
  }

  Log log;  // outlives the engine, whose systems write to it as they go
  std::optional<Engine> engine;
};

const Log kBothFull = {"A:Pre:p", "A:Pre:a", "B:Pre:p", "B:Pre:a", "A:Post:p", "A:Post:a",
                       "B:Post:p", "B:Post:a", "A:End", "B:End"};
const Log kAOnly = {"A:Pre:p", "A:Pre:a", "A:Post:p", "A:Post:a", "A:End"};
const Log kBOnly = {"B:Pre:p", "B:Pre:a", "B:Post:p", "B:Post:a", "B:End"};

TEST_F(SystemsTest, EachHookReachesEverySystemAndSceneInOrder) {
  Add("A");
  Add("B");
  EXPECT_EQ(Frame(), kBothFull);
  EXPECT_EQ(Frame(), kBothFull);
}

// A system added inside a hook first runs in the next hook of the frame to begin; from the next
// frame it runs everywhere.
TEST_F(SystemsTest, SystemAddedInAHookJoinsAtTheNextHook) {
  struct Case {
    Hook in;
    Log firstFrame;
  };
  const Case cases[] = {
      {Hook::Pre,
       {"A:Pre:p", "A:Pre:a", "A:Post:p", "A:Post:a", "B:Post:p", "B:Post:a", "A:End", "B:End"}},
      {Hook::Post, {"A:Pre:p", "A:Pre:a", "A:Post:p", "A:Post:a", "A:End", "B:End"}},
      {Hook::End, kAOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.in));
    Fresh();
    Recorder* a = Add("A");
    a->actIn = c.in;
    a->act = [this] { Add("B"); };
    EXPECT_EQ(Frame(), c.firstFrame);
    EXPECT_EQ(Frame(), kBothFull);
  }
}

// A system taken out inside a hook still gets the rest of that hook, the systems after it run as
// before, and it is released only when the hook is over.
TEST_F(SystemsTest, SystemRemovedInAHookFinishesThatHookThenStops) {
  struct Case {
    const char* what;
    Hook in;
    bool removeSelf;  // A takes itself out; otherwise A takes out B (after it in the list)
    Log firstFrame;
  };
  const Case cases[] = {
      {"itself in PreUpdate", Hook::Pre, true,
       {"A:Pre:p", "A:Pre:a", "B:Pre:p", "B:Pre:a", "A:Gone", "B:Post:p", "B:Post:a", "B:End"}},
      {"itself in PostUpdate", Hook::Post, true,
       {"A:Pre:p", "A:Pre:a", "B:Pre:p", "B:Pre:a", "A:Post:p", "A:Post:a", "B:Post:p", "B:Post:a", "A:Gone",
        "B:End"}},
      {"itself in EndFrame", Hook::End, true,
       {"A:Pre:p", "A:Pre:a", "B:Pre:p", "B:Pre:a", "A:Post:p", "A:Post:a", "B:Post:p", "B:Post:a", "A:End",
        "B:End", "A:Gone"}},
      {"the next in PreUpdate", Hook::Pre, false,
       {"A:Pre:p", "A:Pre:a", "B:Pre:p", "B:Pre:a", "B:Gone", "A:Post:p", "A:Post:a", "A:End"}},
      {"the next in EndFrame", Hook::End, false,
       {"A:Pre:p", "A:Pre:a", "B:Pre:p", "B:Pre:a", "A:Post:p", "A:Post:a", "B:Post:p", "B:Post:a", "A:End",
        "B:End", "B:Gone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Recorder* a = Add("A");
    Recorder* b = Add("B");
    a->actIn = c.in;
    EngineSystem* gone = c.removeSelf ? static_cast<EngineSystem*>(a) : b;
    a->act = [this, gone] { engine->RemoveSystem(gone); };
    EXPECT_EQ(Frame(), c.firstFrame);
    EXPECT_EQ(Frame(), c.removeSelf ? kBOnly : kAOnly);
  }
}

TEST_F(SystemsTest, ReplacedInAHookHandsOverAtTheNextHook) {
  Recorder* a = Add("A");
  std::shared_ptr<Recorder> again;
  a->act = [&] {
    again = std::make_shared<Recorder>("A2", log);
    engine->RemoveSystem(a);
    engine->AddSystem(again);
  };
  EXPECT_EQ(Frame(), (Log{"A:Pre:p", "A:Pre:a", "A:Gone", "A2:Post:p", "A2:Post:a", "A2:End"}));
  EXPECT_EQ(engine->FindSystem<Recorder>(), again.get());
}

TEST_F(SystemsTest, RemovedSystemIsNotFoundAndUnknownOnesAreIgnored) {
  Recorder* a = Add("A");
  Recorder* b = Add("B");
  a->act = [&] {
    engine->RemoveSystem(a);
    EXPECT_EQ(engine->FindSystem<Recorder>(), b);  // even before the hook is over
  };
  Frame();
  Recorder stranger("S", log);
  engine->RemoveSystem(&stranger);
  engine->RemoveSystem(nullptr);
  engine->AddSystem(nullptr);
  EXPECT_EQ(Frame(), kBOnly);
  engine->RemoveSystem(b);  // outside a frame: released at once
  EXPECT_EQ(log, Log{"B:Gone"});
  EXPECT_EQ(engine->FindSystem<Recorder>(), nullptr);
}

TEST_F(SystemsTest, QuitInAHookLetsTheFrameFinish) {
  Recorder* a = Add("A");
  Add("B");
  a->act = [this] { engine->Quit(3); };
  EXPECT_EQ(Frame(), kBothFull);
  EXPECT_TRUE(engine->QuitRequested());
  EXPECT_EQ(engine->ExitCode(), 3);
}

// Per-scene services: found by type, made once, gone with the scene's objects.
struct Counter {
  explicit Counter(Scene&) {}
  int n = 0;
};
struct Other {
  explicit Other(Scene& s) : scene(&s) {}
  Scene* scene;
};

TEST_F(SystemsTest, ServicesAreFoundByTypeAndForgottenWhenTheSceneEmpties) {
  Scene& s = *engine->Scenes().ActiveScene();
  EXPECT_EQ(s.FindService<Counter>(), nullptr);
  Counter& c = s.Service<Counter>();
  c.n = 5;
  EXPECT_EQ(&s.Service<Counter>(), &c);
  EXPECT_EQ(s.FindService<Counter>(), &c);
  EXPECT_EQ(s.FindService<Other>(), nullptr);
  Other& o = s.Service<Other>();
  EXPECT_EQ(o.scene, &s);
  EXPECT_EQ(s.FindService<Counter>()->n, 5);
  EXPECT_EQ(s.FindService<Other>(), &o);
  EXPECT_EQ(engine->Scenes().PersistentScene().FindService<Counter>(), nullptr);

  s.DestroyAll();
  EXPECT_EQ(s.FindService<Counter>(), nullptr);
  EXPECT_EQ(s.FindService<Other>(), nullptr);
  EXPECT_EQ(s.Service<Counter>().n, 0);  // made afresh
}

}  // namespace
