/*
 * Tests the notification bus: observers register under a name, a post looks that name up, and each
 * living observer's handler is found through its class's table. Listener writes its calls to a
 * shared journal and the fixture collects log lines, so tests can compare who was called, in what
 * order, and what was reported. Two ways of leaving the bus behave differently. An explicit
 * removal acts at once and deletes a name that becomes empty, while a destroyed observer stays
 * listed until the next post, and its name is kept even when nobody is left.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/platform/Log.h"
#include "ui/NotificationCenter.h"
#include "ui/NotificationExtansion.h"
#include "ui/NotificationHandlers.h"

namespace bd {
namespace {

using engine::Component;

// Every call lands in one journal, so order across observers is visible.
std::vector<std::string> journal;

// An observer with handlers of both shapes; the table is its whole interface to the bus.
class Listener : public Component, public NotificationHandlers<Listener> {
 public:
  // The static local is built once, on first use, and shared by all instances. It maps a
  // notification name to a member function, with or without a Notification parameter, so a new
  // handler is reachable only once it has a row here.
  static const Table& NotificationTable() {
    static const Table table{
        {"LoginEnd", &Listener::LoginEnd},
        {"OnMatchInfoResponce", &Listener::OnMatchInfoResponce},
        {"Explode", &Listener::Explode},
    };
    return table;
  }
  std::string tag;
  std::function<void()> during;  // extra work inside LoginEnd
  const Notification* last = nullptr;
  std::string lastText;

  void LoginEnd() {
    journal.push_back(tag + ":LoginEnd");
    if (during) during();
  }
  void OnMatchInfoResponce(const Notification& n) {
    journal.push_back(tag + ":OnMatchInfoResponce");
    last = &n;
    // The pointer form of any_cast gives null when the payload is missing or is not a std::string,
    // so lastText then keeps its old value instead of the handler throwing.
    if (auto* s = std::any_cast<std::string>(&n.data)) lastText = *s;
  }
  void Explode() { throw std::runtime_error("boom"); }
  // Public, but not in the table: the bus never finds it.
  void ConfigDataEnd() { journal.push_back(tag + ":ConfigDataEnd"); }
};

// A derived panel inherits its base's table.
class DerivedListener : public Listener {};

// A component that takes no part in the bus at all.
class Mute : public Component {};

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The journal is a global and outlives each test, so entries from the previous one must go
    // first.
    journal.clear();
    sink = engine::Log::AddSink([this](engine::LogLevel, std::string_view t) { logs.emplace_back(t); });
  }
  // The sink writes to logs through this, so it has to go before the members are destroyed.
  // Members die in reverse order, logs before eng, and a line logged while the engine shuts down
  // would otherwise be appended to a dead vector.
  void TearDown() override { engine::Log::RemoveSink(sink); }

  Listener* Make(const std::string& tag, const char* name = "panel") {
    auto* obj = eng.Scenes().ActiveScene()->CreateObject(name);
    return obj->AddComponent<Listener>([&](Listener& l) { l.tag = tag; });
  }
  // Asks for the center on each call instead of keeping a pointer, because a center can be
  // destroyed and replaced during a test.
  NotificationCenter& Center() { return *NotificationCenter::DefaultCenter(); }
  // Counts whole lines, not substrings, so a check also fixes the exact wording and punctuation of
  // the message.
  int LogCount(const std::string& text) const { return static_cast<int>(std::count(logs.begin(), logs.end(), text)); }

  engine::Engine eng;
  std::vector<std::string> logs;
  int sink = 0;
};

TEST_F(BusTest, HandlersAreFoundByExactNameOnly) {
  Listener* p = Make("P");
  NotificationExtansion::AddObserver(p, {"LoginEnd", "loginend", "LoginEnd ", "ConfigDataEnd"});
  // All four names were registered, so these posts do find the observer. It is the handler lookup
  // that must fail: on case, on a trailing space, and on a public method that has no row in the
  // table.
  for (const char* name : {"loginend", "LoginEnd ", "ConfigDataEnd"}) NotificationExtansion::PostNotification(nullptr, name);
  EXPECT_TRUE(journal.empty());
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"P:LoginEnd"}));
}

TEST_F(BusTest, ObserversWithoutAHandlerIgnoreTheMessageSilently) {
  Listener* p = Make("P");
  Mute* mute = eng.Scenes().ActiveScene()->CreateObject("mute")->AddComponent<Mute>();
  NotificationExtansion::AddObserver(p, {"UpdateBalance"});
  NotificationExtansion::AddObserver(mute, {"UpdateBalance", "LoginEnd"});
  NotificationExtansion::AddObserver(p, {"LoginEnd"});
  // Clears whatever the setup logged, so the final check covers the two posts alone. Listener has
  // a table without UpdateBalance, while Mute has no table at all; both cases must stay quiet.
  logs.clear();
  NotificationExtansion::PostNotification(nullptr, "UpdateBalance");
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"P:LoginEnd"}));
  EXPECT_TRUE(logs.empty());
}

TEST_F(BusTest, PayloadAndSenderReachTheHandler) {
  Listener* p = Make("P");
  Listener* sender = Make("S", "client");
  // Registers with the constant but posts with the literal below, so the test also fails if the
  // two spellings drift apart.
  NotificationExtansion::AddObserver(p, {NotificationExtansion::MSGT_MatchInfoResponce});
  NotificationExtansion::PostNotification(sender, "OnMatchInfoResponce", std::string("Login..."));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(p->lastText, "Login...");
  // The notification object itself, two constructor forms.
  Notification bare(sender, "X");
  EXPECT_EQ(bare.sender, sender);
  EXPECT_FALSE(bare.data.has_value());
  // A post without data still calls the handler, which then sees an empty payload.
  Center().PostNotification(sender, "OnMatchInfoResponce");
  EXPECT_EQ(journal.size(), 2u);
}

TEST_F(BusTest, RegistrationOrderIsCallOrderAndDuplicatesCollapse) {
  Listener* p = Make("P");
  Listener* q = Make("Q");
  NotificationExtansion::AddObserver(p, {"LoginEnd"});
  NotificationExtansion::AddObserver(q, {"LoginEnd"});
  // Registering P again neither adds an entry nor moves it to the back, so the count stays at 2
  // and P is still called before Q.
  NotificationExtansion::AddObserver(p, {"LoginEnd", "LoginEnd"});
  Center().AddObserver(p, "LoginEnd", q);  // sender form: accepted, ignored
  EXPECT_EQ(Center().ObserverCount("LoginEnd"), 2u);
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"P:LoginEnd", "Q:LoginEnd"}));
}

TEST_F(BusTest, EmptyNamesAreLoggedAndSkipped) {
  Listener* p = Make("P");
  NotificationExtansion::AddObserver(p, {"LoginEnd", "", "OnMatchInfoResponce"});
  EXPECT_EQ(LogCount("Null name specified for notification in AddObserver."), 1);
  EXPECT_EQ(Center().ObserverCount("LoginEnd"), 1u);
  EXPECT_EQ(Center().ObserverCount("OnMatchInfoResponce"), 1u);
  // An empty list is no error and logs nothing. The count therefore rises from 1 to 2 only through
  // the empty name on the next line.
  NotificationExtansion::AddObserver(p, {});
  Center().AddObserver(p, "");
  EXPECT_EQ(LogCount("Null name specified for notification in AddObserver."), 2);
  NotificationExtansion::PostNotification(nullptr, "");
  EXPECT_EQ(LogCount("Null name sent to PostNotification."), 1);
  EXPECT_TRUE(journal.empty());
}

TEST_F(BusTest, PostingANameNobodyRegisteredLogsTheNameRightAfterTheText) {
  NotificationExtansion::PostNotification(nullptr, "X", std::string("dropped"));
  EXPECT_EQ(LogCount("Notify list not found in PostNotification.X"), 1);
}

TEST_F(BusTest, RemovingTheLastObserverRemovesTheName) {
  Listener* p = Make("P");
  NotificationExtansion::AddObserver(p, {"LoginEnd"});
  Center().RemoveObserver(p, "LoginEnd");
  Center().RemoveObserver(p, "LoginEnd");  // again: nothing happens
  Center().RemoveObserver(p, "NeverRegistered");
  // Removing the last observer deletes the name itself, which is why the post below reports it as
  // not found. Compare the destroyed observers in the next test, whose name stays.
  EXPECT_FALSE(Center().HasEntry("LoginEnd"));
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(LogCount("Notify list not found in PostNotification.LoginEnd"), 1);
  EXPECT_TRUE(journal.empty());
}

TEST_F(BusTest, ADestroyedObserverIsDroppedOnTheNextPostAndTheNameStays) {
  Listener* p = Make("P");
  Listener* q = Make("Q");
  NotificationExtansion::AddObserver(p, {"LoginEnd"});
  NotificationExtansion::AddObserver(q, {"LoginEnd"});
  engine::Destroy(p->gameObject());
  // The step gives the engine a frame to carry out the destruction. That alone does not touch the
  // registry, so the count is still 2 until a post purges it.
  eng.Step(1.0f / 60);
  EXPECT_EQ(Center().ObserverCount("LoginEnd"), 2u);  // not yet purged
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"Q:LoginEnd"}));
  EXPECT_EQ(Center().ObserverCount("LoginEnd"), 1u);

  // When the last one goes too, later posts call nobody and log nothing.
  engine::Destroy(q->gameObject());
  eng.Step(1.0f / 60);
  logs.clear();
  // The first of these posts purges Q, and the other two meet an empty list. None of them may log,
  // because the name still has its entry. The journal keeps the single Q call from before.
  for (int i = 0; i < 3; ++i) NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal.size(), 1u);
  EXPECT_TRUE(Center().HasEntry("LoginEnd"));
  EXPECT_EQ(Center().ObserverCount("LoginEnd"), 0u);
  EXPECT_TRUE(logs.empty());
}

TEST_F(BusTest, AComponentDestroyedAloneIsDroppedToo) {
  Listener* p = Make("P");
  NotificationExtansion::AddObserver(p, {"LoginEnd"});
  // The purge has to look at the component itself; checking only whether its object is alive would
  // keep this observer and call into a destroyed component.
  engine::Destroy(p);  // the object stays
  eng.Step(1.0f / 60);
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(Center().ObserverCount("LoginEnd"), 0u);
}

TEST_F(BusTest, AnObserverAddedDuringAPostIsFirstCalledOnTheNextPost) {
  Listener* p = Make("P");
  Listener* q = Make("Q");
  // Q joins the list while the post is walking it. The post must keep to the observers it started
  // with, or growing the list could also invalidate its iteration.
  p->during = [&] { NotificationExtansion::AddObserver(q, {"LoginEnd"}); };
  NotificationExtansion::AddObserver(p, {"LoginEnd"});
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"P:LoginEnd"}));
  p->during = nullptr;
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"P:LoginEnd", "P:LoginEnd", "Q:LoginEnd"}));
}

TEST_F(BusTest, AnObserverRemovedDuringAPostStillHearsThatPostOnly) {
  Listener* p = Make("P");
  Listener* q = Make("Q");
  // Q is still ahead in the running post when P removes it. Because the post works from the
  // observers present at its start, Q hears this one and is missing from the next.
  p->during = [&] { Center().RemoveObserver(q, "LoginEnd"); };
  NotificationExtansion::AddObserver(p, {"LoginEnd"});
  NotificationExtansion::AddObserver(q, {"LoginEnd"});
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"P:LoginEnd", "Q:LoginEnd"}));
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"P:LoginEnd", "Q:LoginEnd", "P:LoginEnd"}));
}

TEST_F(BusTest, AHandlerThatRemovesItsNameDuringAPostWithADeadObserverIsSafe) {
  Listener* p = Make("P");
  Listener* dead = Make("D");
  NotificationExtansion::AddObserver(dead, {"LoginEnd"});
  NotificationExtansion::AddObserver(p, {"LoginEnd"});
  engine::Destroy(dead->gameObject());
  eng.Step(1.0f / 60);
  // The handler empties the list, which deletes the entry while the post still has to purge.
  p->during = [&] {
    // Together the two removals delete the entry in the middle of the post. The purge that follows
    // must therefore look the name up again rather than rely on a list it found before calling
    // handlers.
    Center().RemoveObserver(p, "LoginEnd");
    Center().RemoveObserver(dead, "LoginEnd");
  };
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"P:LoginEnd"}));
  EXPECT_FALSE(Center().HasEntry("LoginEnd"));
  // With only the dead one left the purge empties the list, and the entry stays.
  Listener* q = Make("Q");
  Listener* gone = Make("G");
  NotificationExtansion::AddObserver(gone, {"LoginEnd"});
  NotificationExtansion::AddObserver(q, {"LoginEnd"});
  engine::Destroy(gone->gameObject());
  eng.Step(1.0f / 60);
  // Here the removal takes only Q, and G still fills the list, so the entry survives. The purge
  // then drops G and leaves the name with zero observers, since only an explicit removal deletes a
  // name.
  q->during = [&] { Center().RemoveObserver(q, "LoginEnd"); };
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_TRUE(Center().HasEntry("LoginEnd"));
  EXPECT_EQ(Center().ObserverCount("LoginEnd"), 0u);
}

TEST_F(BusTest, AFailingHandlerDoesNotStopTheOthers) {
  Listener* p = Make("P");
  Listener* q = Make("Q");
  NotificationExtansion::AddObserver(p, {"Explode", "LoginEnd"});
  NotificationExtansion::AddObserver(q, {"Explode"});
  // Both observers throw. The post has to catch each exception so that none reaches the poster,
  // and log its text, which is what the search for "boom" finds.
  EXPECT_NO_THROW(NotificationExtansion::PostNotification(nullptr, "Explode"));
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) { return l.find("boom") != l.npos; }));
  // The failure leaves P registered and the bus usable for other names.
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"P:LoginEnd"}));
}

TEST_F(BusTest, DerivedClassesUseTheirBasesTable) {
  // DerivedListener declares no table of its own. The one it inherits holds pointers to Listener's
  // members, which can be called on a derived object as well.
  auto* d = eng.Scenes().ActiveScene()->CreateObject("derived")->AddComponent<DerivedListener>(
      [](DerivedListener& l) { l.tag = "D"; });
  NotificationExtansion::AddObserver(d, {"LoginEnd"});
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"D:LoginEnd"}));
}

TEST_F(BusTest, TheCenterSurvivesSceneLoadsWithItsRegistry) {
  eng.Scenes().Register("HomeScene", [](engine::Scene&) {});
  NotificationCenter* center = NotificationCenter::DefaultCenter();
  ASSERT_NE(center, nullptr);
  EXPECT_EQ(center->gameObject()->name(), "Default Notification Center");
  // Living in the persistent scene is what keeps the center, and the registry inside it, through
  // scene loads.
  EXPECT_EQ(center->scene(), &eng.Scenes().PersistentScene());
  EXPECT_EQ(NotificationCenter::DefaultCenter(), center);

  // A persistent observer keeps hearing; one of the unloaded scene is dropped.
  auto* keeper = eng.Scenes().PersistentScene().CreateObject("keeper")->AddComponent<Listener>(
      [](Listener& l) { l.tag = "K"; });
  Listener* scenePanel = Make("S");
  // The scene panel is registered first, so the post after the load has to get past a dead
  // observer before it reaches the keeper.
  NotificationExtansion::AddObserver(scenePanel, {"LoginEnd"});
  NotificationExtansion::AddObserver(keeper, {"LoginEnd"});
  eng.Scenes().LoadScene("HomeScene");
  // The step lets the scene change take effect, which destroys the panel along with its scene.
  eng.Step(1.0f / 60);
  EXPECT_EQ(NotificationCenter::DefaultCenter(), center);
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_EQ(journal, (std::vector<std::string>{"K:LoginEnd"}));
  EXPECT_EQ(center->ObserverCount("LoginEnd"), 1u);
}

TEST_F(BusTest, ADestroyedCenterIsReplacedByAFreshOne) {
  Listener* p = Make("P");
  NotificationExtansion::AddObserver(p, {"LoginEnd"});
  NotificationCenter* first = NotificationCenter::DefaultCenter();
  engine::Destroy(first->gameObject());
  eng.Step(1.0f / 60);
  // Asking again after the destruction creates a new center. The registry belonged to the old one,
  // so P is alive but no longer registered and would have to be added again to hear anything.
  NotificationCenter* second = NotificationCenter::DefaultCenter();
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->HasEntry("LoginEnd"));
  NotificationExtansion::PostNotification(nullptr, "LoginEnd");
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(LogCount("Notify list not found in PostNotification.LoginEnd"), 1);
}

}  // namespace
}  // namespace bd
