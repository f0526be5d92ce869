// Throws through the real scene and physics: landing, bouncing off a knife, bombs, the release of
// a cleared wheel, taps over the UI, and the ends of a game.
#include <gtest/gtest.h>

#include "GameWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/AppEvents.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "game/Boom.h"
#include "game/KnifeCounter.h"

using namespace bd;
using namespace bd::engine;

namespace {

// Throws knives through real input and physics and checks what each throw leaves behind. The
// fixture waits for a ready knife and keeps each "game_end" event; a typical test then stops and
// turns the wheel with AimAt, throws, and reads the wheel's regionList, the manager's counters and
// the lives in GameData. Knives and wheels are destroyed while some tests run, so a Handle is used
// wherever an object may be gone by the time it is looked at.
class KnifeFlowTest : public ::testing::Test {
 protected:
  KnifeFlowTest() {
    sub_ = AppEvents::Subscribe([this](const nlohmann::ordered_json& e) {
      if (e["event"] == "game_end") ends_.push_back(e);
    });
    EXPECT_TRUE(w_.WaitForKnife());
  }
  ~KnifeFlowTest() override { AppEvents::Unsubscribe(sub_); }

  // A landing angle at least `clearance` degrees from every item on the wheel.
  int FreeAngle(float clearance = 25) {
    for (int a = 0; a < 360; ++a)
      if (KnifeBot::IsFree(*w_.wheel(), static_cast<float>(a), clearance, clearance)) return a;
    ADD_FAILURE() << "no free angle";
    return 0;
  }
  // Items whose object no longer exists are passed over, so the angle returned is one a knife can
  // really hit.
  int FirstRegion(ItemType type) {
    for (const RegionItem& r : w_.wheel()->regionList)
      if (r.type == type && r.itemObj) return r.ag;
    ADD_FAILURE() << "no such item on the wheel";
    return 0;
  }
  // Moves on to stage `stage` the way cleared wheels do.
  void GoToStage(int stage) {
    // Each new wheel must settle before the next NextLevel, and the caller gets a knife ready to
    // throw. A stage already reached does nothing.
    while (GameData::Stage() < stage) {
      w_.manager()->NextLevel();
      ASSERT_TRUE(w_.WaitForKnife());
    }
  }

  test::GameWorld w_{11};
  std::vector<nlohmann::ordered_json> ends_;
  int sub_ = 0;
};

TEST_F(KnifeFlowTest, KnifeLandsWhereTheWheelWasAimed) {
  int angle = FreeAngle();
  w_.AimAt(angle);
  Knife* k = w_.knife();
  // The wheel starts with knives already placed on it, so the test compares against this count
  // instead of a fixed number.
  size_t regionsBefore = w_.wheel()->regionList.size();
  ASSERT_TRUE(w_.ThrowAndSettle());
  EXPECT_TRUE(k->isHitted);
  EXPECT_FALSE(k->isBoomed);
  EXPECT_EQ(k->transform()->parent(), w_.wheel()->transform());
  // Once stuck, the knife is a kinematic child of the wheel: it turns with the wheel and physics
  // forces no longer move it.
  EXPECT_EQ(k->rb->bodyType(), RigidbodyType2D::Kinematic);
  ASSERT_EQ(w_.wheel()->regionList.size(), regionsBefore + 1);
  bool found = false;
  for (const RegionItem& r : w_.wheel()->regionList)
    if (r.itemObj.get() == k->gameObject()) {
      found = true;
      // Angles are stored as whole degrees, so rounding may shift the landing by one.
      EXPECT_LE(std::abs(r.ag - angle), 1) << "landed at " << r.ag;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(w_.manager()->knife_hit_count, 1);
  EXPECT_EQ(w_.wheel()->hitedKnife.size(), 1u);
  EXPECT_EQ(GameData::CurrentLife(), 3);
}

TEST_F(KnifeFlowTest, OnlyTheWaitingKnifeIsThrown) {
  w_.AimAt(FreeAngle());
  w_.Tap();
  w_.Tap();  // while the first one is still in the air
  // 20 frames are a third of a second, enough for the first knife to land. A second throw would
  // show up in both counters.
  w_.Step(20);
  EXPECT_EQ(w_.manager()->knivesThrown(), 1);
  EXPECT_EQ(w_.manager()->knife_hit_count, 1);
}

TEST_F(KnifeFlowTest, BounceCostsALifeAndReissuesTheKnife) {
  // Aiming at the exact angle of a pre-placed knife forces the bounce.
  w_.AimAt(FirstRegion(ItemType::Knife));
  Handle<Knife> thrown = w_.knife()->handle<Knife>();
  ASSERT_EQ(w_.manager()->totalSpawnKnife(), 1);
  ASSERT_TRUE(w_.ThrowAndSettle());
  ASSERT_TRUE(thrown);
  EXPECT_TRUE(thrown->isHitted);
  // The bounced knife is moved off the wheel to rubbishCenter, so it cannot turn with the wheel or
  // be counted among its children.
  EXPECT_EQ(thrown->transform()->parent(), w_.manager()->rubbishCenter->transform());
  EXPECT_EQ(GameData::CurrentLife(), 2);
  EXPECT_EQ(w_.manager()->knife_hit_count, 0);
  // The lost knife is issued again at once: the next one is the wheel's first knife once more.
  ASSERT_TRUE(w_.knife());
  EXPECT_NE(w_.knife(), thrown.get());
  EXPECT_EQ(w_.knife()->gameObject()->name(), "Knife1");
  EXPECT_EQ(w_.manager()->totalSpawnKnife(), 1);
  // The bounced knife fades away.
  w_.Step(130);
  EXPECT_FALSE(thrown);
  EXPECT_TRUE(ends_.empty());
}

TEST_F(KnifeFlowTest, BounceWithTheLastLifeEndsTheGameAtOnce) {
  GameData::SetCurrentLife(1);
  w_.AimAt(FirstRegion(ItemType::Knife));
  ASSERT_TRUE(w_.ThrowAndSettle());
  EXPECT_TRUE(GameData::isGameOver);
  // The event is there without a further step, unlike after a bomb, where the result is delayed.
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0]["reason"], "lives");
  EXPECT_FALSE(w_.wheel()) << "the wheel goes with the game";
}

TEST_F(KnifeFlowTest, KnifeCounterFollowsThrowsAndBounces) {
  // Both are set to 5 so that the four throws below cannot clear the wheel and the icons match the
  // wheel's total.
  w_.wheel()->totalKnife = 5;
  KnifeCounter::intance->setUpCounter(5);
  auto used = [] {
    int n = 0;
    for (auto& icon : KnifeCounter::intance->icons())
      if (icon->GetComponentInChildren<Image>(true)->color() == KnifeCounter::intance->deactiveColor) ++n;
    return n;
  };
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(w_.WaitForKnife());
    // A free angle is looked up for each throw, because every landing takes up room on the wheel.
    w_.AimAt(FreeAngle());
    ASSERT_TRUE(w_.ThrowAndSettle());
  }
  EXPECT_EQ(used(), 3);
  ASSERT_TRUE(w_.WaitForKnife());
  w_.AimAt(FirstRegion(ItemType::Knife));
  w_.Tap();
  // Tap steps a single frame, so the knife is still flying here. Three landed and one in the air
  // make 4.
  EXPECT_EQ(used(), 4) << "the knife in the air counts as used";
  w_.RunUntil([&] { return GameData::CurrentLife() < 3; }, 3);
  EXPECT_EQ(used(), 3) << "after the bounce its icon turns back";
}

TEST_F(KnifeFlowTest, NoBombOnTheFirstTwoStagesOneFromTheThird) {
  auto bombs = [&] {
    int n = 0;
    for (const RegionItem& r : w_.wheel()->regionList)
      if (r.type == ItemType::Boom) ++n;
    return n;
  };
  EXPECT_EQ(bombs(), 0);
  GoToStage(2);
  EXPECT_EQ(bombs(), 0);
  GoToStage(3);
  EXPECT_EQ(bombs(), 1);
  // Its arc keeps clear of the knives recorded before it.
  const RegionItem* bomb = nullptr;
  for (const RegionItem& r : w_.wheel()->regionList)
    if (r.type == ItemType::Boom) bomb = &r;
  for (const RegionItem& r : w_.wheel()->regionList) {
    if (&r == bomb) continue;
    int d = std::abs(r.ag - bomb->ag);
    // The distance is taken the short way round: 350 and 10 are 20 degrees apart, not 340. Half of
    // both arcs together gives the minimum of 19.
    EXPECT_GE(std::min(d, 360 - d), (14 + 24) / 2) << "knife at " << r.ag << ", bomb at " << bomb->ag;
  }
}

TEST_F(KnifeFlowTest, BombCostsALifeLosesTheKnifeAndBlasts) {
  GoToStage(3);
  int at = FirstRegion(ItemType::Boom);
  Boom* bomb = nullptr;
  for (const RegionItem& r : w_.wheel()->regionList)
    if (r.type == ItemType::Boom) bomb = r.itemObj->GetComponent<Boom>();
  ASSERT_NE(bomb, nullptr);
  // A knife stuck right next to the bomb goes with the blast. The pre-placed knives are laid out
  // at random, so pick a side of the bomb that is free of them.
  auto freeAt = [&](int a) {
    for (const RegionItem& r : w_.wheel()->regionList) {
      if (r.type == ItemType::Boom) continue;
      int d = std::abs(r.ag - a) % 360;
      if (std::min(d, 360 - d) < 16) return false;
    }
    return true;
  };
  int beside = -1;
  // Nearby offsets on both sides are tried in this order. The double modulo keeps the angle within
  // 0 to 359: a bomb at 10 with offset -20 gives -10 and then 350.
  for (int off : {20, -20, 22, -22, 24, -24, 18, -18})
    if (int a = ((at + off) % 360 + 360) % 360; freeAt(a)) {
      beside = a;
      break;
    }
  ASSERT_GE(beside, 0) << "no free angle beside the bomb at " << at;
  w_.AimAt(beside);
  ASSERT_TRUE(w_.ThrowAndSettle());
  ASSERT_FALSE(w_.wheel()->hitedKnife.empty());
  // The last entry is the knife that has just landed. The blast destroys it, so only a handle can
  // be asked about it later.
  Handle<Knife> neighbour = w_.wheel()->hitedKnife.back();
  ASSERT_TRUE(w_.WaitForKnife());
  // Read once the next knife is waiting, so that knife is already counted and the total has to
  // stay the same after the bomb takes it.
  int issued = w_.manager()->totalSpawnKnife();
  w_.AimAt(at);
  Handle<Knife> thrown = w_.knife()->handle<Knife>();
  ASSERT_TRUE(w_.ThrowAndSettle());
  EXPECT_TRUE(thrown->isBoomed);
  EXPECT_TRUE(bomb->IsHited());
  EXPECT_EQ(GameData::CurrentLife(), 2);
  // The lost knife is hidden at once, but its object lives on for a while.
  EXPECT_FALSE(thrown->gameObject()->GetComponent<SpriteRenderer>()->enabled());
  EXPECT_EQ(w_.manager()->totalSpawnKnife(), issued) << "a knife lost to a bomb is not issued again";
  w_.Step(30);
  EXPECT_FALSE(neighbour) << "blasted";
  EXPECT_TRUE(thrown) << "the lost knife stays on the spawn point for 2 s";
  // With the 30 frames above this makes 130, about 2.2 s, just past the 2 s.
  w_.Step(100);
  EXPECT_FALSE(thrown);
  EXPECT_TRUE(ends_.empty());
}

TEST_F(KnifeFlowTest, BombWithTheLastLifeEndsTheGameALittleLater) {
  GoToStage(3);
  GameData::SetCurrentLife(1);
  w_.AimAt(FirstRegion(ItemType::Boom));
  ASSERT_TRUE(w_.ThrowAndSettle());
  // The flag is set on the hit itself; only the report of the result comes later.
  EXPECT_TRUE(GameData::isGameOver);
  EXPECT_TRUE(ends_.empty()) << "the result waits 0.3 s";
  // 24 frames are 0.4 s, enough to pass the delay.
  w_.Step(24);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0]["reason"], "lives");
}

TEST_F(KnifeFlowTest, LastKnifeLostToTheBombLeavesTheWheelToTheCountdown) {
  GoToStage(3);
  w_.wheel()->totalKnife = w_.manager()->totalSpawnKnife();  // the waiting knife is the last one
  w_.AimAt(FirstRegion(ItemType::Boom));
  ASSERT_TRUE(w_.ThrowAndSettle());
  w_.Step(200);  // the lost knife is gone; none comes
  EXPECT_FALSE(w_.knife());
  EXPECT_FALSE(w_.wheel()->IsReleasing());
  EXPECT_TRUE(ends_.empty());
  float before = w_.manager()->current_time;
  w_.Step(60);
  EXPECT_LT(w_.manager()->current_time, before) << "the countdown runs on";
  // Half a second is left and 40 frames are about 0.67 s, so the time runs out within the next
  // steps. The game then ends for "time" although no life is missing beyond the one the bomb took.
  w_.manager()->current_time = 0.5f;
  w_.Step(40);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0]["reason"], "time");
  EXPECT_EQ(ends_[0]["stage"], 3);
}

TEST_F(KnifeFlowTest, LastLandingReleasesTheWheelAndTheNextStageFollows) {
  Circle* first = w_.wheel();
  // The waiting knife becomes the wheel's last, so its landing must start the release.
  first->totalKnife = w_.manager()->totalSpawnKnife();
  w_.AimAt(FreeAngle());
  ASSERT_TRUE(w_.ThrowAndSettle());
  EXPECT_TRUE(first->IsReleasing());
  // The release starts on the landing itself: the wheel's picture disappears while the object
  // stays on to let its knives go.
  EXPECT_FALSE(first->gameObject()->GetComponent<SpriteRenderer>()->enabled());
  Handle<Circle> old = first->handle<Circle>();
  // Five frames are about 0.08 s, past the 0.02 s before the knives are let go, while the wheel
  // still exists and its children can be walked.
  w_.Step(5);
  int knives = 0;
  for (Transform* ch : first->transform()->children())
    if (ch->gameObject()->tag() == "Knife") {
      ++knives;
      EXPECT_EQ(ch->gameObject()->GetComponent<Knife>()->rb->bodyType(), RigidbodyType2D::Dynamic) << "knives fly off";
    }
  EXPECT_GT(knives, 0);
  // 0.02 + 1.5 s of release, then the wheel goes; the next one comes 0.1 s later.
  int frames = 5;
  while (old && frames < 200) {
    w_.Step();
    ++frames;
  }
  EXPECT_NEAR(frames / 60.0f, 1.52f, 0.05f);
  // The stage has already moved on while no wheel is there yet. The gap of 0.1 s lies between the
  // two.
  EXPECT_EQ(GameData::Stage(), 2);
  EXPECT_FALSE(w_.wheel());
  ASSERT_TRUE(w_.RunUntil([&] { return w_.wheel() != nullptr; }, 0.2f));
  ASSERT_TRUE(w_.WaitForKnife(1));
  EXPECT_EQ(w_.manager()->lblStage->text(), "STAGE :15-2");
  EXPECT_EQ(w_.manager()->totalSpawnKnife(), 1);
}

TEST_F(KnifeFlowTest, LastLandingAfterTheGameEndedStartsNoRelease) {
  Circle* wheel = w_.wheel();
  wheel->totalKnife = w_.manager()->totalSpawnKnife();
  Knife* k = w_.knife();
  k->isFire = true;  // as if thrown
  GameData::isGameOver = true;
  // Called directly to reproduce a knife that arrives after the game is over. It still sticks to
  // the wheel, but the last landing no longer starts a release.
  wheel->OnKnifeHit(k);
  EXPECT_FALSE(wheel->IsReleasing());
  EXPECT_EQ(k->transform()->parent(), wheel->transform());
}

TEST_F(KnifeFlowTest, TapOverTheUiThrowsNothingAndStopsTheClocks) {
  Canvas* canvas = w_.scene().FindObjectOfType<Canvas>();
  ASSERT_NE(canvas, nullptr);
  Image* cover = UIFactory::CreateImage(canvas->transform(), "Cover", nullptr, {1080, 1920}, Color(0, 0, 0, 0.2f));
  // Stretched over the whole canvas, so the pointer position used below is sure to hit it.
  cover->rectTransform()->SetStretch();
  // Two hits start a combo, so its timer is running as well and can be seen to stop.
  w_.manager()->OnKnifeHit();
  w_.manager()->OnKnifeHit();
  float time = w_.manager()->current_time, combo = w_.manager()->combo_timer;
  // Fed by hand because Tap would also release the pointer. The finger has to be down for exactly
  // one step, which is the hold length of 1 checked below.
  Input::Feed(InputEvent(InputEvent::Type::PointerDown, {270, 800}));
  w_.Step();
  EXPECT_FALSE(w_.knife()->isFire);
  EXPECT_EQ(w_.manager()->current_time, time);
  EXPECT_EQ(w_.manager()->combo_timer, combo);
  // The practice log keeps the held step, so that a replay holds the clocks there too.
  ASSERT_EQ(w_.manager()->inputLog().holds.size(), 1u);
  EXPECT_EQ(w_.manager()->inputLog().holds[0].start, w_.manager()->gameStep());
  EXPECT_EQ(w_.manager()->inputLog().holds[0].length, 1);
  Input::Feed(InputEvent(InputEvent::Type::PointerUp, {270, 800}));
  w_.Step();
  // A pointer merely resting over the UI does not hold the clock.
  Input::Feed(InputEvent(InputEvent::Type::PointerMove, {270, 800}));
  w_.Step();
  EXPECT_LT(w_.manager()->current_time, time);
  // Without the cover the same tap throws.
  cover->gameObject()->SetActive(false);
  w_.Tap();
  EXPECT_TRUE(w_.knife()->isFire);
}

TEST_F(KnifeFlowTest, InAMatchGameAFingerOnTheUiThrowsNothingButStopsNoClock) {
  Canvas* canvas = w_.scene().FindObjectOfType<Canvas>();
  Image* cover = UIFactory::CreateImage(canvas->transform(), "Cover", nullptr, {1080, 1920}, Color(0, 0, 0, 0.2f));
  cover->rectTransform()->SetStretch();
  w_.manager()->OnKnifeHit();
  w_.manager()->OnKnifeHit();
  // A server match from here on (its begin report is already sent).
  APIManager::Instance->playerData.SetCurrentGameID(9);
  ASSERT_TRUE(GamePlayManager::IsMatchGame());
  float time = w_.manager()->current_time, combo = w_.manager()->combo_timer;
  Input::Feed(InputEvent(InputEvent::Type::PointerDown, {270, 800}));
  for (int i = 0; i < 10; ++i) w_.Step();
  EXPECT_FALSE(w_.knife()->isFire);
  // Ten frames take 10/60, about 0.17 s, off the clock with the finger down the whole time.
  EXPECT_NEAR(w_.manager()->current_time, time - 10 * test::GameWorld::kDt, 1e-4);
  EXPECT_LT(w_.manager()->combo_timer, combo);
  // The clocks were never held, so there is nothing to log for a replay.
  EXPECT_TRUE(w_.manager()->inputLog().holds.empty());
  Input::Feed(InputEvent(InputEvent::Type::PointerUp, {270, 800}));
}

TEST_F(KnifeFlowTest, SpaceBarThrowsLikeATap) {
  w_.AimAt(FreeAngle());
  Input::Feed(InputEvent(InputEvent::Type::KeyDown));
  w_.Step();
  EXPECT_TRUE(w_.knife()->isFire);
}

TEST_F(KnifeFlowTest, ThrowLockHoldsTheKnife) {
  w_.manager()->isPauseThrow = true;
  w_.Tap();
  EXPECT_FALSE(w_.knife()->isFire);
}

TEST_F(KnifeFlowTest, NewGameClearsWhatTheLastOneLeft) {
  // With 0.1 s left, 10 frames (about 0.17 s) end the game by time while a knife still waits
  // unthrown. That leftover is what the new game has to clear.
  w_.manager()->current_time = 0.1f;
  w_.Step(10);
  ASSERT_EQ(ends_.size(), 1u);
  ASSERT_TRUE(w_.knife()) << "a knife was left waiting";
  Handle<Knife> left = w_.knife()->handle<Knife>();
  // The game restarts in the same scene, so nothing is cleared by a scene change: the old knife,
  // wheel, stage, lives and game-over flag must all be reset here.
  w_.manager()->StartGame();
  ASSERT_TRUE(w_.WaitForKnife(2));
  EXPECT_FALSE(left);
  EXPECT_EQ(w_.manager()->totalSpawnKnife(), 1) << "the new wheel's first knife, nothing extra";
  EXPECT_EQ(GameData::Stage(), 1);
  EXPECT_EQ(GameData::CurrentLife(), 3);
  EXPECT_FALSE(GameData::isGameOver);
  EXPECT_EQ(w_.manager()->wheels().size(), 1u);
}

}  // namespace
