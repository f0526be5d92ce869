/*
 * Exercises the panel manager frame by frame: which panels it registers, how it finds them by
 * class, whom its refresh calls reach, which icons it hands out and how the back key closes panels
 * or quits. Panels are built under the root first, then Start() runs the first frame, in which the
 * manager collects them; lookups work from that list. Key events are fed to the input and take
 * effect in the next frame, and waiting is done by stepping game time, so the order and number of
 * frames matter in the timed tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "data/LoginResponce.h"
#include "engine/render/PictureKit.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "net/APIManager.h"
#include "engine/ui/Button.h"
#include "ui/ExitConfirmUI.h"
#include "ui/MessageBoxUI.h"
#include "ui/Toast.h"
#include "ui/WaitingUI.h"

namespace bd::test {
namespace {

using engine::PictureKit;
using engine::SpritePtr;

struct PanelA : LayerBase {};
struct PanelB : LayerBase {};
struct PanelA2 : PanelA {};
struct NotRegistered : LayerBase {};

class UIManagerTest : public UiFixture {};

TEST_F(UIManagerTest, RegistersDirectChildPanelsInChildOrderOnce) {
  auto* a = PanelKit::NewPanel<PanelA>(root.panels, "a", LayerType::mutiple, CloseType::normal);
  PanelKit::NewStretched(root.panels, "plain");  // no panel on it
  auto* b = PanelKit::NewPanel<PanelB>(root.panels, "b", LayerType::mutiple, CloseType::normal);
  auto* nested = PanelKit::NewPanel<NotRegistered>(b->transform(), "nested", LayerType::mutiple, CloseType::normal);
  Start();
  // Thirty more frames: registering again in a later one would show up as a longer list or a
  // second SDK start.
  Run(0.5f);
  ASSERT_EQ(Manager().listBasePanels.size(), 2u);
  EXPECT_EQ(Manager().listBasePanels[0].get(), a);
  EXPECT_EQ(Manager().listBasePanels[1].get(), b);
  EXPECT_EQ(Manager().GetSubPanel<NotRegistered>(), nullptr);
  EXPECT_EQ(nested->SiblingIndex, 0);  // never initialised
  EXPECT_EQ(sdkInits, 1);
}

TEST_F(UIManagerTest, GetSubPanelFindsByClassAndAnswersRepeatsFromTheCache) {
  auto* a = PanelKit::NewPanel<PanelA>(root.panels, "a", LayerType::mutiple, CloseType::normal);
  auto* b = PanelKit::NewPanel<PanelB>(root.panels, "b", LayerType::mutiple, CloseType::normal);
  Start();
  EXPECT_EQ(Manager().GetSubPanel<PanelB>(), b);
  EXPECT_EQ(Manager().GetSubPanel<PanelA>(), a);
  // A failed lookup leaves no cache entry, as the count of 0 below shows.
  EXPECT_EQ(Manager().GetSubPanel<PanelA2>(), nullptr);
  EXPECT_EQ(Manager().dicSubPanels.count("PanelB"), 1u);
  EXPECT_EQ(Manager().dicSubPanels.count("PanelA2"), 0u);

  // With the list emptied only the cache can answer.
  auto saved = Manager().listBasePanels;
  Manager().listBasePanels.clear();
  EXPECT_EQ(Manager().GetSubPanel<PanelB>(), b);
  EXPECT_EQ(Manager().GetSubPanel<PanelA>(), a);
  Manager().listBasePanels = saved;
}

TEST_F(UIManagerTest, GetSubPanelAcceptsDerivedPanelsAndDropsDeadCacheEntries) {
  auto* derived = PanelKit::NewPanel<PanelA2>(root.panels, "derived", LayerType::mutiple, CloseType::normal);
  auto* later = PanelKit::NewPanel<PanelA>(root.panels, "later", LayerType::mutiple, CloseType::normal);
  Start();
  EXPECT_EQ(Manager().GetSubPanel<PanelA>(), derived);  // first of the class in list order
  engine::Destroy(derived->gameObject());
  // The destruction takes effect in a frame; after it the cached entry is dead and the lookup has
  // to search the list again.
  Frame();
  EXPECT_EQ(Manager().GetSubPanel<PanelA>(), later);
  // The dead entry has been replaced under the same key, so the next lookup can be answered from
  // the cache.
  EXPECT_EQ(Manager().dicSubPanels["PanelA"].get(), later);
}

TEST_F(UIManagerTest, RefreshChannelsCallTheirOwnListenersInOrder) {
  // Pairs each register method with its refresh method through member pointers, so one loop checks
  // all four channels alike.
  struct Channel {
    const char* name;
    void (UIManager::*reg)(UIManager::Callback, engine::Component*);
    void (UIManager::*run)();
  };
  const Channel channels[] = {
      {"gold", &UIManager::RegisterGoldRefresh, &UIManager::RefrushGoldValue},
      {"money", &UIManager::RegisterMoneyRefresh, &UIManager::RefrushMoneyValue},
      {"head", &UIManager::RegisterHeadRefresh, &UIManager::RefrushHead},
      {"nick", &UIManager::RegisterNickRefresh, &UIManager::RefrushNick},
  };
  UIManager& m = Manager();
  for (const Channel& c : channels) (m.*c.run)();  // nobody listens yet: nothing happens

  std::vector<std::string> calls;
  for (const Channel& c : channels) {
    // Copied into the listeners by value, since this string ends with the loop pass while the
    // listeners run later.
    std::string n = c.name;
    (m.*c.reg)([&calls, n] { calls.push_back(n + "1"); }, nullptr);
    (m.*c.reg)([&calls, n] { calls.push_back(n + "2"); }, nullptr);
  }
  for (const Channel& c : channels) {
    // Emptied before each refresh, so the exact comparison also fails if a channel calls another
    // one's listeners.
    calls.clear();
    (m.*c.run)();
    std::string n = c.name;
    EXPECT_EQ(calls, (std::vector<std::string>{n + "1", n + "2"})) << n;
  }
}

TEST_F(UIManagerTest, ListenerOfADestroyedOwnerIsSkipped) {
  int ownerCalls = 0, freeCalls = 0;
  auto* owner = PanelKit::NewPanel<PanelA>(root.panels, "owner", LayerType::mutiple, CloseType::normal);
  Manager().RegisterGoldRefresh([&] { ++ownerCalls; }, owner);
  Manager().RegisterGoldRefresh([&] { ++freeCalls; });
  Manager().RefrushGoldValue();
  engine::Destroy(owner->gameObject());
  Frame();
  Manager().RefrushGoldValue();
  EXPECT_EQ(ownerCalls, 1);
  EXPECT_EQ(freeCalls, 2);
  // The dead owner's listener is dropped from the list, not just passed over on each refresh.
  EXPECT_EQ(Manager().m_goldChangeCallBack.size(), 1u);
}

TEST_F(UIManagerTest, CurrencyIconFallsBackToTheGoldIcon) {
  UIManager& m = Manager();
  ASSERT_EQ(m.currency_icon_sprites.size(), 2u);
  SpritePtr gold = m.currency_icon_sprites[0], money = m.currency_icon_sprites[1];
  EXPECT_EQ(m.GetCurrencyIcon(CurrencyType::chips), gold);
  EXPECT_EQ(m.GetCurrencyIcon(CurrencyType::money), money);
  EXPECT_EQ(m.GetCurrencyIcon(5), gold);
  EXPECT_EQ(m.GetCurrencyIcon(-1), gold);
  m.currency_icon_sprites.clear();
  EXPECT_EQ(m.GetCurrencyIcon(CurrencyType::money), nullptr);
}

TEST_F(UIManagerTest, HeadPictureWrapsAroundAndMinusOneMeansTheLoggedInPlayer) {
  UIManager& m = Manager();
  m.head_sprites.clear();
  // Five pictures make the wrapping easy to follow: 12 % 5 = 2, and -3 + 5 = 2.
  for (int i = 0; i < 5; ++i) m.head_sprites.push_back(PictureKit::Avatar(i));
  EXPECT_EQ(m.GetHeadSprite(3), m.head_sprites[3]);
  EXPECT_EQ(m.GetHeadSprite(12), m.head_sprites[2]);
  EXPECT_EQ(m.GetHeadSprite(-1), m.head_sprites[0]);  // nobody logged in yet
  EXPECT_EQ(m.GetHeadSprite(-3), m.head_sprites[2]);  // a stray negative still names a picture

  auto* api = Scene().CreateObject("APIManager")->AddComponent<APIManager>();
  Frame();
  auto login = std::make_shared<LoginResponce>();
  // With a login present -1 stands for this index, and 7 % 5 = 2 selects the picture.
  login->head_index = 7;
  api->PlayerData().loginData = login;
  EXPECT_EQ(m.GetHeadSprite(-1), m.head_sprites[2]);

  // With no pictures there is no size to wrap by, so the answer is null.
  m.head_sprites.clear();
  EXPECT_EQ(m.GetHeadSprite(1), nullptr);
}

// No exit question is built here, so a back key with no panel to close goes by the time since the
// last press: quit or toast.
class BackKeyTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    toast = CommonPanelBuilder::ToastBubble(root.canvasTransform);
    Start();
  }
  // Pressed in one frame, released in the next.
  void PressBack(engine::Key key = engine::Key::Back) {
    engine::InputEvent down{engine::InputEvent::Type::KeyDown};
    down.key = key;
    engine::InputEvent up{engine::InputEvent::Type::KeyUp};
    up.key = key;
    engine::Input::Feed(down);
    Frame();
    EXPECT_FALSE(eng.QuitRequested()) << "the steps run on release, not on press";
    engine::Input::Feed(up);
    Frame();
  }
  // The bubble is the toast's first child and is hidden later than showFlag() drops, so it is
  // checked on its own.
  bool BubbleShown() const { return toast->transform()->GetChild(0)->gameObject()->activeSelf(); }
  Toast* toast = nullptr;
};

TEST_F(BackKeyTest, ReleaseWithinTheFirstThreeSecondsQuits) {
  Run(1);
  PressBack();
  EXPECT_TRUE(eng.QuitRequested());
  EXPECT_FALSE(toast->IsShowing());
}

TEST_F(BackKeyTest, SecondPressWithinThreeSecondsQuits) {
  // Gets past the first three seconds, in which a single release would already quit.
  Run(4);
  PressBack();
  EXPECT_FALSE(eng.QuitRequested());
  EXPECT_TRUE(toast->IsShowing());
  EXPECT_TRUE(BubbleShown());
  EXPECT_EQ(toast->text->text(), "Press again to exit game");
  EXPECT_NEAR(Manager().EscTime, engine::Time::realtimeSinceStartup(), 0.05f);
  // About 2.5 s after the first press, inside the three-second limit.
  Run(2.5f);
  PressBack();
  EXPECT_TRUE(eng.QuitRequested());
}

TEST_F(BackKeyTest, PressesFurtherApartShowTheToastAgainOnceItHasHidden) {
  Run(4);
  PressBack();
  float firstEsc = Manager().EscTime;
  ASSERT_TRUE(toast->IsShowing());
  // The waits add up from the first press: 1.9 s, 2.1 s, 3.1 s and then 3.5 s, which is past the
  // three-second limit, so the next press counts as a first one.
  Run(1.9f);
  EXPECT_TRUE(toast->showFlag());
  Run(0.2f);
  EXPECT_FALSE(toast->showFlag());  // the flag drops after 2 s ...
  EXPECT_TRUE(BubbleShown());       // ... the bubble goes one second later
  Run(1.0f);
  EXPECT_FALSE(BubbleShown());
  EXPECT_FALSE(toast->IsShowing());

  Run(0.4f);  // 3.5 s after the first press
  PressBack();
  EXPECT_FALSE(eng.QuitRequested());
  EXPECT_TRUE(toast->IsShowing());
  EXPECT_GT(Manager().EscTime, firstEsc + 3.4f);
}

TEST_F(BackKeyTest, ToastIgnoresAMessageWhileShowingAndFitsItsBackground) {
  toast->ShowMessage("First", 2);
  Frame();  // the routine starts ...
  Frame();  // ... and sizes the bubble one frame later
  auto* bg = toast->background;
  ASSERT_NE(bg, nullptr);
  EXPECT_NEAR(bg->size().x, toast->text->preferredWidth() + 30, 0.5f);
  toast->ShowMessage("Second message that is longer", 2);
  Frame();
  EXPECT_EQ(toast->text->text(), "First");
}

// Escape (the back key) closes the frontmost open panel first, goes past the top bar, and on a
// screen with nothing left to close asks before quitting; the question closes on Escape too.
class EscapeTest : public BackKeyTest {
 protected:
  struct Bar : LayerBase {
    bool OnBackKey() override { return false; }
  };
  void SetUp() override {
    // Calls the base set-up directly instead of BackKeyTest's, because that one ends with Start(),
    // and the panels here must exist before the first frame registers them.
    UiFixture::SetUp();
    bar = PanelKit::NewPanel<Bar>(root.panels, "bar", LayerType::mutiple, CloseType::normal);
    lower = PanelKit::NewPanel<PanelA>(root.panels, "lower", LayerType::mutipleTop, CloseType::normal);
    upper = PanelKit::NewPanel<PanelB>(root.panels, "upper", LayerType::mutipleTop, CloseType::normal);
    CommonPanelBuilder::ExitConfirm(root.panels);
    toast = CommonPanelBuilder::ToastBubble(root.canvasTransform);
    Start();
    // Only works after Start(), since the lookup searches the registered panels.
    question = Manager().GetSubPanel<ExitConfirmUI>();
  }
  void Escape() { PressBack(engine::Key::Escape); }
  Bar* bar = nullptr;
  PanelA* lower = nullptr;
  PanelB* upper = nullptr;
  ExitConfirmUI* question = nullptr;
};

TEST_F(EscapeTest, ClosesTheTopPanelFirstThenAsksBeforeQuitting) {
  ASSERT_NE(question, nullptr);
  // upper is opened before lower although it comes later among the children, so the closing order
  // shows that opening decides what is in front.
  bar->OpenUI();
  upper->OpenUI();
  lower->OpenUI();  // opened last: drawn in front
  Run(0.1f);
  Escape();
  EXPECT_FALSE(lower->IsOpen);
  EXPECT_TRUE(upper->IsOpen);
  Escape();
  EXPECT_FALSE(upper->IsOpen);
  EXPECT_TRUE(bar->IsOpen) << "the top bar is no dialog";
  EXPECT_FALSE(question->IsOpen);

  // Within the first seconds of the app too: a question, never a quit.
  Escape();
  EXPECT_TRUE(question->IsOpen);
  EXPECT_FALSE(eng.QuitRequested());
  EXPECT_TRUE(bar->IsOpen);
  Escape();
  EXPECT_FALSE(question->IsOpen) << "Escape on the question means stay";
  Run(1);
  EXPECT_FALSE(eng.QuitRequested());

  Escape();
  ASSERT_TRUE(question->IsOpen);
  auto* quit = question->transform()->Find("btn_quit")->gameObject()->GetComponent<engine::Button>();
  ASSERT_TRUE(quit->Click());
  EXPECT_TRUE(eng.QuitRequested());
}

TEST_F(EscapeTest, StayKeepsTheAppAndAPanelCanKeepTheKey) {
  question->OpenUI();
  auto* stay = question->transform()->Find("btn_stay")->gameObject()->GetComponent<engine::Button>();
  ASSERT_TRUE(stay->Click());
  EXPECT_FALSE(question->IsOpen);
  // A panel that holds the key (a running request) keeps everything as it is.
  auto* waiting = CommonPanelBuilder::Waiting(root.panels);
  // The manager has already registered its panels in SetUp, so this late one is initialised and
  // added to the list by hand.
  waiting->Init();
  Manager().listBasePanels.push_back(waiting->handle<LayerBase>());
  upper->OpenUI();
  // Opened after upper and so first in line for the key: it neither closes nor passes it on, which
  // is why upper stays open too.
  waiting->OpenUI([] {}, 30);
  Escape();
  EXPECT_TRUE(waiting->IsOpen);
  EXPECT_TRUE(upper->IsOpen);
  EXPECT_FALSE(question->IsOpen);
  EXPECT_FALSE(eng.QuitRequested());
}

}  // namespace
}  // namespace bd::test
