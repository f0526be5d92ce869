/*
 * Checks how panels open, close, stack and shut one another, using empty panels that differ only
 * in layer and close type. Each test adds its panels, calls Start() so that they record their
 * place and hide, then opens and closes them while Run() moves time on. IsOpen changes when a
 * movement finishes, not when it is asked for, so many checks look at a panel halfway through its
 * slide. Singleton panels react to each other through a static listener list, which the last test
 * watches.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace bd::test {
namespace {

using engine::Transform;

struct PanelA : LayerBase {};
struct PanelB : LayerBase {};
struct PanelC : LayerBase {};

class LayerBaseTest : public UiFixture {
 protected:
  // Call this before Start(), and set any position before it too: Start() is where a panel takes
  // its current place as InitPosition and moves away to its hidden one.
  template <class T>
  T* Add(const char* name, LayerType layer, CloseType close) {
    return PanelKit::NewPanel<T>(root.panels, name, layer, close);
  }
  static float X(LayerBase* p) { return p->transform()->position().x; }
};

TEST_F(LayerBaseTest, InitRecordsTheAuthoredPlaceAndHidesOneScreenToTheRight) {
  auto* a = Add<PanelA>("a", LayerType::mutipleTop, CloseType::moveToRight);
  a->transform()->SetPosition({300, 420});
  Start();
  EXPECT_EQ(sdkInits, 1);
  EXPECT_FALSE(a->IsOpen);
  EXPECT_FLOAT_EQ(a->InitPosition.x, 300);
  EXPECT_FLOAT_EQ(a->InitPosition.y, 420);
  // The authored x, plus the 540 pixel screen width, plus a margin of 100: 940 here.
  EXPECT_FLOAT_EQ(X(a), 300 + 540 + 100);
  EXPECT_FLOAT_EQ(a->transform()->position().y, 420);
}

TEST_F(LayerBaseTest, SlideCountsAsClosedUntilItHasArrivedAndOpenUntilItHasLeft) {
  auto* a = Add<PanelA>("a", LayerType::mutiple, CloseType::moveToRight);
  Start();
  const float home = a->InitPosition.x;
  a->OpenUI();
  // Partway through the slide. By 0.62 s in total it has arrived; closing below is timed the same
  // way, with the panel still open at 0.5 s and closed at 0.62 s.
  Run(0.3f);
  EXPECT_FALSE(a->IsOpen);
  EXPECT_LT(X(a), a->HiddenX());
  EXPECT_GT(X(a), home);
  Run(0.32f);
  EXPECT_TRUE(a->IsOpen);
  EXPECT_FLOAT_EQ(X(a), home);

  a->CloseUI();
  Run(0.5f);
  EXPECT_TRUE(a->IsOpen);
  Run(0.12f);
  EXPECT_FALSE(a->IsOpen);
  EXPECT_FLOAT_EQ(X(a), a->HiddenX());
}

TEST_F(LayerBaseTest, NormalJumpsAndAlphaNeverMoves) {
  auto* jump = Add<PanelA>("jump", LayerType::mutiple, CloseType::normal);
  auto* still = Add<PanelB>("still", LayerType::mutiple, CloseType::alpha);
  Start();
  jump->OpenUI();
  EXPECT_TRUE(jump->IsOpen);
  EXPECT_FLOAT_EQ(X(jump), jump->InitPosition.x);
  jump->CloseUI();
  EXPECT_FALSE(jump->IsOpen);
  EXPECT_FLOAT_EQ(X(jump), jump->HiddenX());

  // Opening an alpha panel neither moves it nor marks it open, even after a full second.
  still->OpenUI();
  Run(1);
  EXPECT_FALSE(still->IsOpen);
  EXPECT_FLOAT_EQ(X(still), still->HiddenX());
}

TEST_F(LayerBaseTest, SingletonClosesTheOtherOnlyWhenItsOwnOpenCompletes) {
  auto* a = Add<PanelA>("a", LayerType::singleton, CloseType::moveToRight);
  auto* b = Add<PanelB>("b", LayerType::singleton, CloseType::moveToRight);
  auto* free = Add<PanelC>("free", LayerType::mutiple, CloseType::normal);
  Start();
  a->OpenUI();
  free->OpenUI();
  Run(0.7f);
  ASSERT_TRUE(a->IsOpen);

  b->OpenUI();
  // b is still sliding in, so it has not yet told the other singletons to close. At 0.7 s it has
  // arrived and a has begun its own slide out, which takes as long again; for a while both count
  // as open.
  Run(0.4f);
  EXPECT_TRUE(a->IsOpen);
  EXPECT_FLOAT_EQ(X(a), a->InitPosition.x);  // nothing moved yet
  Run(0.3f);
  EXPECT_TRUE(b->IsOpen);
  EXPECT_TRUE(a->IsOpen);  // sliding out
  EXPECT_GT(X(a), a->InitPosition.x);
  Run(0.7f);
  EXPECT_FALSE(a->IsOpen);
  EXPECT_TRUE(b->IsOpen);
  EXPECT_TRUE(free->IsOpen);  // other layer types are not part of the rule
}

TEST_F(LayerBaseTest, MultipleTopComesToTheFrontAndGoesBackToItsPlace) {
  auto* a = Add<PanelA>("a", LayerType::mutipleTop, CloseType::normal);
  auto* b = Add<PanelB>("b", LayerType::mutipleTop, CloseType::normal);
  auto* c = Add<PanelC>("c", LayerType::mutiple, CloseType::normal);
  Start();
  // SiblingIndex is the place recorded at start, to which a mutipleTop panel returns on closing.
  const int ia = a->SiblingIndex, ib = b->SiblingIndex;
  ASSERT_LT(ia, ib);
  b->OpenUI();
  a->OpenUI();  // opened later: drawn in front of b
  Transform* panels = root.panels;
  EXPECT_EQ(a->transform()->GetSiblingIndex(), panels->childCount() - 1);
  EXPECT_LT(b->transform()->GetSiblingIndex(), a->transform()->GetSiblingIndex());
  a->CloseUI();
  EXPECT_EQ(a->transform()->GetSiblingIndex(), ia);
  // Read only now because b is still open in front, which leaves c one index lower than where it
  // was added.
  const int ic = c->transform()->GetSiblingIndex();
  c->OpenUI();  // no stacking rule: stays where it is
  EXPECT_EQ(c->transform()->GetSiblingIndex(), ic);
  c->CloseUI();
  EXPECT_EQ(c->transform()->GetSiblingIndex(), ic);
}

TEST_F(LayerBaseTest, CloseAllLeavesAPanelThatIsStillSlidingIn) {
  auto* sliding = Add<PanelA>("sliding", LayerType::mutiple, CloseType::moveToRight);
  auto* open = Add<PanelB>("open", LayerType::mutiple, CloseType::normal);
  Start();
  open->OpenUI();
  sliding->OpenUI();
  Run(0.2f);
  // A panel sliding in has IsOpen false, so CloseAllUI passes it over and its slide runs on to the
  // end.
  Manager().CloseAllUI();
  EXPECT_FALSE(open->IsOpen);
  Run(0.6f);
  EXPECT_TRUE(sliding->IsOpen);
  EXPECT_FLOAT_EQ(X(sliding), sliding->InitPosition.x);
}

TEST_F(LayerBaseTest, OpeningAnOpenPanelRepeatsTheOpenSteps) {
  auto* a = Add<PanelA>("a", LayerType::mutipleTop, CloseType::normal);
  auto* b = Add<PanelB>("b", LayerType::mutipleTop, CloseType::normal);
  Start();
  a->OpenUI();
  b->OpenUI();
  // a is already open but now behind b; the repeated call must bring it to the front again.
  a->OpenUI();
  EXPECT_TRUE(a->IsOpen);
  EXPECT_EQ(a->transform()->GetSiblingIndex(), root.panels->childCount() - 1);
}

TEST_F(LayerBaseTest, APanelOfAnUnloadedSceneIsNoLongerCalledBySingletonOpens) {
  auto* a = Add<PanelA>("a", LayerType::singleton, CloseType::normal);
  auto* b = Add<PanelB>("b", LayerType::singleton, CloseType::normal);
  Start();
  // The listener list is static and may hold entries from elsewhere, so only the difference is
  // compared. Both panels have registered by this point.
  const size_t before = LayerBase::SingletonOpenListenerCount();
  a->OpenUI();
  engine::Destroy(a->gameObject());
  // Destruction is carried out during the frame, and the panel has to leave the listener list with
  // it. b opens by a jump, so it would call a stale entry at once.
  Frame();
  EXPECT_EQ(LayerBase::SingletonOpenListenerCount(), before - 1);
  b->OpenUI();  // must not reach the destroyed panel
  EXPECT_TRUE(b->IsOpen);
}

}  // namespace
}  // namespace bd::test
