// The frame's layout pass is skipped while nothing it reads changed. These check that every kind
// of change still shows on screen within a frame or two (exactly as a forced pass places it), and
// that a settled canvas is really left alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineUiFixture.h"
#include "engine/core/Scene.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace bd::engine::uitest {
namespace {

// Where an object is drawn: its transform's world position (no Sync on the way, as the renderer
// reads it) and its rectangle.
struct Placement {
  Vec2 position;
  Rect rect;
  bool operator==(const Placement&) const = default;
};

// Public: the table of changes below reaches into the rig.
class LayoutRefreshTest : public EngineUiFixture {
 public:
  using EngineUiFixture::canvas;

  LayoutRefreshTest() {
    // A fitted column: a (preferred height from a layout element), b, a label; beside it a
    // panel with a badge pinned to its top-right corner, and a spare box outside both.
    column = UIFactory::CreateRect(root(), "column", {400, 10}, {-200, 0});
    layout = column->gameObject()->AddComponent<VerticalLayoutGroup>([](VerticalLayoutGroup& v) {
      v.SetSpacing(10);
      v.SetControlChildHeight(true);
    });
    column->gameObject()->AddComponent<ContentSizeFitter>();
    a = UIFactory::CreateRect(column->transform(), "a", {100, 50});
    element = a->gameObject()->AddComponent<LayoutElement>([](LayoutElement& e) { e.SetPreferredHeight(80); });
    b = UIFactory::CreateRect(column->transform(), "b", {200, 70});
    label = UIFactory::CreateText(column->transform(), "label", "one", 40, Color(1, 1, 1, 1), TextAnchor::UpperLeft,
                                  false, {400, 10});
    panel = UIFactory::CreateRect(root(), "panel", {300, 300}, {250, 0});
    badge = UIFactory::CreateRect(panel->transform(), "badge", {40, 40});
    badge->SetAnchoredRect({1, 1}, {-10, -10}, {40, 40});
    spare = UIFactory::CreateRect(root(), "spare", {60, 60}, {0, -600});
  }

  std::vector<Placement> Snapshot() const {
    std::vector<Placement> out;
    for (RectTransform* rt : {column, a, b, label->rectTransform(), panel, badge, spare})
      out.push_back(rt ? Placement{rt->transform()->position(), rt->rect()} : Placement{});
    return out;
  }

  // Leaves `rt` out of the column with a layout element, lets that settle and takes the
  // snapshot to compare with; returns the element.
  LayoutElement* LeaveOut(RectTransform* rt) {
    auto* e = rt->gameObject()->AddComponent<LayoutElement>([](LayoutElement& le) { le.SetIgnoreLayout(true); });
    Settle();
    before = Snapshot();
    return e;
  }

  // Steps until a frame runs no layout pass; false if it never settles.
  bool Settle() {
    for (int i = 0; i < 10; ++i) {
      uint64_t before = Canvas::layoutPasses();
      Step();
      if (Canvas::layoutPasses() == before) return true;
    }
    return false;
  }

  RectTransform *column = nullptr, *a = nullptr, *b = nullptr, *panel = nullptr, *badge = nullptr, *spare = nullptr;
  VerticalLayoutGroup* layout = nullptr;
  LayoutElement* element = nullptr;
  Text* label = nullptr;
  std::vector<Placement> before;
};

TEST_F(LayoutRefreshTest, SettledCanvasIsNotLaidOutAgain) {
  ASSERT_TRUE(Settle());
  std::vector<Placement> settled = Snapshot();
  uint64_t passes = Canvas::layoutPasses();
  // Setting values to what they already are, and moving world objects, change nothing on the UI.
  GameObject* world = scene().CreateObject("world");
  Step();
  passes = Canvas::layoutPasses();
  for (int i = 0; i < 30; ++i) {
    world->transform()->SetLocalPosition({static_cast<float>(i), 0});
    world->transform()->Rotate(3);
    label->SetText("one");
    b->SetSizeDelta(b->sizeDelta());
    layout->SetSpacing(10);
    element->SetPreferredHeight(80);
    a->gameObject()->SetActive(true);
    Step();
  }
  EXPECT_EQ(Canvas::layoutPasses(), passes);
  EXPECT_EQ(Snapshot(), settled);
  // A forced pass still runs on demand, and finds the same places.
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(Canvas::layoutPasses(), passes + 1);
  EXPECT_EQ(Snapshot(), settled);
}

struct ChangeCase {
  const char* name;
  std::function<void(LayoutRefreshTest&)> change;
};

const ChangeCase kChanges[] = {
    {"ChildSize", [](LayoutRefreshTest& t) { t.b->SetSizeDelta({200, 120}); }},
    {"PlainPanelSizeCarriesItsPinnedBadge", [](LayoutRefreshTest& t) { t.panel->SetSizeDelta({360, 420}); }},
    {"PanelAnchors", [](LayoutRefreshTest& t) { t.panel->SetAnchors({0, 0}, {0.5f, 0.5f}); }},
    {"PanelPivot", [](LayoutRefreshTest& t) { t.panel->SetPivot({0, 1}); }},
    {"PanelOffsets", [](LayoutRefreshTest& t) { t.panel->SetOffsetMax(t.panel->offsetMax() + Vec2{40, 60}); }},
    {"SizeAlongCurrentAnchors",
     [](LayoutRefreshTest& t) { t.panel->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 500); }},
    {"ChildDeactivated", [](LayoutRefreshTest& t) { t.a->gameObject()->SetActive(false); }},
    {"ChildReactivated",
     [](LayoutRefreshTest& t) {
       t.a->gameObject()->SetActive(false);
       t.Settle();
       t.before = t.Snapshot();
       t.a->gameObject()->SetActive(true);
     }},
    {"ColumnComponentDisabledThenBackAfterAChange",
     [](LayoutRefreshTest& t) {
       t.layout->SetEnabled(false);
       t.Settle();
       t.b->SetSizeDelta({300, 70});
       t.Settle();
       t.before = t.Snapshot();
       t.layout->SetEnabled(true);
     }},
    {"ChildAdded", [](LayoutRefreshTest& t) { UIFactory::CreateRect(t.column->transform(), "c", {90, 40}); }},
    {"ChildDestroyed",
     [](LayoutRefreshTest& t) {
       Destroy(t.a->gameObject());
       t.a = nullptr;  // gone at the end of the frame
     }},
    {"SiblingOrder", [](LayoutRefreshTest& t) { t.b->transform()->SetAsFirstSibling(); }},
    {"BoxMovedIntoTheColumn", [](LayoutRefreshTest& t) { t.spare->transform()->SetParent(t.column->transform(), false); }},
    {"ChildMovedOutOfTheColumn", [](LayoutRefreshTest& t) { t.b->transform()->SetParent(t.panel->transform(), false); }},
    {"Text", [](LayoutRefreshTest& t) { t.label->SetText("one\ntwo\nthree"); }},
    {"FontSize", [](LayoutRefreshTest& t) { t.label->SetFontSize(80); }},
    {"LineSpacing",
     [](LayoutRefreshTest& t) {
       t.label->SetText("one\ntwo");
       t.Settle();
       t.before = t.Snapshot();
       t.label->SetLineSpacing(2);
     }},
    {"GroupSpacing", [](LayoutRefreshTest& t) { t.layout->SetSpacing(30); }},
    {"GroupPadding", [](LayoutRefreshTest& t) { t.layout->SetPadding({5, 5, 25, 15}); }},
    {"GroupAlignment",
     [](LayoutRefreshTest& t) {
       t.column->gameObject()->GetComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::Unconstrained);
       t.column->SetSizeDelta({400, 600});
       t.Settle();
       t.before = t.Snapshot();
       t.layout->SetChildAlignment(TextAnchor::LowerRight);
     }},
    {"ChildWidthControl", [](LayoutRefreshTest& t) { t.layout->SetControlChildWidth(true); }},
    {"ElementPreferredHeight", [](LayoutRefreshTest& t) { t.element->SetPreferredHeight(150); }},
    {"ElementMinHeight", [](LayoutRefreshTest& t) { t.element->SetMinHeight(200); }},
    {"ElementLeftOutOfTheLayout", [](LayoutRefreshTest& t) { t.element->SetIgnoreLayout(true); }},
    {"ElementDisabled", [](LayoutRefreshTest& t) { t.LeaveOut(t.b)->SetEnabled(false); }},
    {"ElementAdded",
     [](LayoutRefreshTest& t) {
       t.b->gameObject()->AddComponent<LayoutElement>([](LayoutElement& e) { e.SetPreferredHeight(20); });
     }},
    {"ElementRemoved", [](LayoutRefreshTest& t) { Destroy(t.LeaveOut(t.b)); }},
    {"FitterAxis",
     [](LayoutRefreshTest& t) {
       t.label->rectTransform()->SetSizeDelta({250, 10});
       t.Settle();
       t.before = t.Snapshot();
       t.column->gameObject()->GetComponent<ContentSizeFitter>()->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
     }},
    {"CanvasReferenceResolution", [](LayoutRefreshTest& t) { t.canvas->SetReferenceResolution({720, 1280}); }},
    {"CanvasMatchMode",
     [](LayoutRefreshTest& t) { t.canvas->SetScreenMatchMode(Canvas::ScaleMode::MatchWidthOrHeight); Screen::SetSize(540, 1200); t.Settle(); t.before = t.Snapshot(); t.canvas->SetMatchWidthOrHeight(1); }},
    {"ScreenSize", [](LayoutRefreshTest&) { Screen::SetSize(720, 1280); }},
};

class LayoutChangeTest : public LayoutRefreshTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(LayoutChangeTest, ShowsWithinTwoFramesAsAForcedPassPlacesIt) {
  ASSERT_TRUE(Settle());
  before = Snapshot();
  GetParam().change(*this);
  Step();
  Step();
  std::vector<Placement> framed = Snapshot();
  for (int i = 0; i < 3; ++i) Canvas::ForceUpdateCanvases();
  EXPECT_EQ(framed, Snapshot()) << "the frames left a stale layout";
  EXPECT_NE(framed, before) << "the change moved nothing";
}

INSTANTIATE_TEST_SUITE_P(Changes, LayoutChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// A transform moved by hand (a tween) inside a layout group goes back where the group puts it
// on the next frame, as when every frame laid out.
TEST_F(LayoutRefreshTest, MovedLayoutChildIsPutBackNextFrame) {
  ASSERT_TRUE(Settle());
  Vec2 placed = b->transform()->localPosition();
  b->transform()->Translate({35, -12});
  Step();
  EXPECT_EQ(b->transform()->localPosition(), placed);
  // A moved canvas goes back over the screen too.
  canvas->transform()->SetLocalScale({2, 2});
  Step();
  EXPECT_FLOAT_EQ(canvas->transform()->localScale().x, 0.5f);
}

// A column of wrapped texts whose heights follow the width the column gives them takes more
// than one pass to settle; the frames still get there.
TEST_F(LayoutRefreshTest, LayoutThatNeedsSeveralPassesStillSettles) {
  ASSERT_TRUE(Settle());
  layout->SetControlChildWidth(true);
  label->SetWrap(true);
  label->gameObject()->AddComponent<ContentSizeFitter>();
  label->SetText("a long line of words that wraps at the width of the column more than once");
  ASSERT_TRUE(Settle());
  std::vector<Placement> framed = Snapshot();
  for (int i = 0; i < 3; ++i) Canvas::ForceUpdateCanvases();
  EXPECT_EQ(framed, Snapshot());
  EXPECT_GT(label->rectTransform()->rect().height, 100);
}

}  // namespace
}  // namespace bd::engine::uitest
