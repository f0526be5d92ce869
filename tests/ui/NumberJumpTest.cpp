/*
 * Checks a counter that runs from one number to another in fixed steps and rolls its digits like
 * an odometer. The first tests cover the two pure rules, the step size and the text of a cell. The
 * others build a real counter and step frames. Change picks the step and takes the first one at
 * once; later steps come with time, and each swaps a changed digit's label with its spare and
 * moves both by tweens. The tests read the component's fields directly to see the state between
 * steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/NumberJump.h"

namespace bd::test {
namespace {

using engine::Text;
using engine::Vec2;

// 1.5 s at 0.05 s a step gives 30 steps. Rounding up makes a rising step larger but a falling one
// smaller in size, so 0 to 45 takes 23 steps of 2, while 45 to 0 takes 45 steps of -1. A result
// that is not positive and rounds to zero becomes -1, as for 10 to 0 (-0.33).
TEST(NumberJumpRules, StepIsTheDifferenceOverThirtyRoundedUpAndNeverZero) {
  struct Case {
    int from, to, speed;
  };
  const Case cases[] = {
      {0, 45, 2},      // 1.5 rounds up to 2
      {45, 0, -1},     // -1.5 rounds up to -1
      {0, 10, 1},      // small differences count one by one
      {10, 0, -1},
      {0, 30, 1},      // exactly one per step
      {0, 31, 2},
      {0, 100, 4},
      {0, 200, 7},
      {0, -100, -3},
      {5, 5, -1},      // no difference still moves (and lands at once)
      {1, 99999, 3334},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberJump::StepFor(static_cast<float>(c.to - c.from), 1.5f, 0.05f), c.speed)
        << c.from << " -> " << c.to;
  EXPECT_EQ(NumberJump::StepFor(100, 1.0f, 0.1f), 10);  // ten steps when the designer says so
}

// Cells index the written number from its last character, and the minus sign counts as a
// character. Cells past its start read 0, so -5 over three cells shows as 0-5.
TEST(NumberJumpRules, CellsReadTheNumberFromTheRightWithLeadingZeros) {
  struct Case {
    int number, cell;
    const char* text;
  };
  const Case cases[] = {
      {7, 0, "7"}, {7, 1, "0"}, {7, 2, "0"}, {1234, 0, "4"}, {1234, 3, "1"},
      {1234, 4, "0"}, {-5, 0, "5"}, {-5, 1, "-"}, {-5, 2, "0"}, {0, 0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberJump::DigitText(c.number, c.cell), c.text) << c.number << "/" << c.cell;
}

class NumberJumpTest : public UiFixture {
 protected:
  static constexpr Vec2 kCell{60, 80};

  // Index 0 is the rightmost cell, matching DigitText: with three cells the x positions are 60, 0
  // and -60. Shown and spare labels share an index, because a roll swaps the two entries of one
  // cell.
  NumberJump* Make(int cells) {
    engine::GameObject* holder = PanelKit::NewCentered(root.canvasTransform, "counter", {0, 0}, {kCell.x * cells, kCell.y});
    std::vector<Text*> shown, spare;
    for (int i = 0; i < cells; ++i) {
      float x = (cells - 1 - i) * kCell.x - (cells - 1) * kCell.x * 0.5f;
      shown.push_back(PanelKit::Label(holder->transform(), "n" + std::to_string(i), "0", {x, 0}, kCell, 48, true));
      spare.push_back(PanelKit::Label(holder->transform(), "s" + std::to_string(i), "0", {x, kCell.y}, kCell, 48, true));
    }
    return holder->AddComponent<NumberJump>([&](NumberJump& j) {
      j._numbers = shown;
      j._unactiveNumbers = spare;
    });
  }
  // Walks the cells backwards to give the text as it is read on screen, highest digit first.
  static std::string Row(const NumberJump& j) {
    std::string s;
    for (auto it = j._numbers.rbegin(); it != j._numbers.rend(); ++it) s += (*it)->text();
    return s;
  }
  // Height within the holder: 0 is the visible place, plus or minus kCell.y is one cell above or
  // below it.
  static float Y(Text* t) { return t->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition().y; }
};

TEST_F(NumberJumpTest, ShowsEveryCellWithLeadingZeros) {
  NumberJump* j = Make(3);
  // Make never sets this size, so the component has worked it out by the time AddComponent
  // returns.
  EXPECT_EQ(j->_numberSize, kCell);
  j->SetNumber(7, false);
  EXPECT_EQ(Row(*j), "007");
}

TEST_F(NumberJumpTest, CountEndsExactlyOnTheTargetInEqualSteps) {
  NumberJump* j = Make(3);
  int completions = 0;
  j->OnComplete = [&] { ++completions; };
  std::vector<int> seen;
  j->Change(0, 45);
  // Change has already taken its first step, so the list starts with 2 and not with 0.
  seen.push_back(j->_curNumber);
  EXPECT_EQ(j->_speed, 2);
  EXPECT_TRUE(j->_isJumping);
  // The frame limit keeps a count that never finishes from hanging the test.
  for (int i = 0; i < 120 && j->_isJumping; ++i) {
    Frame();
    if (seen.back() != j->_curNumber) seen.push_back(j->_curNumber);
  }
  EXPECT_FALSE(j->_isJumping);
  EXPECT_EQ(completions, 1);
  // 22 steps of 2 reach 44; the last step is cut to 1 so that it does not overshoot to 46.
  ASSERT_EQ(seen.size(), 23u);  // 2, 4, ..., 44, 45
  for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], 2 * static_cast<int>(i + 1));
  EXPECT_EQ(seen.back(), 45);
  Run(0.2f);
  EXPECT_EQ(Row(*j), "045");
  EXPECT_EQ(j->number(), 45);
}

TEST_F(NumberJumpTest, CountingDownStepsByMinusOne) {
  NumberJump* j = Make(2);
  j->Change(45, 0);
  EXPECT_EQ(j->_speed, -1);
  EXPECT_EQ(j->_curNumber, 44);
  // 44 more steps of 0.05 s take about 2.2 s, longer than the 1.5 s a count is planned for.
  Run(3);
  EXPECT_EQ(j->_curNumber, 0);
  EXPECT_EQ(Row(*j), "00");
}

TEST_F(NumberJumpTest, ANewTargetInTheSameDirectionContinuesTheRunningCount) {
  NumberJump* j = Make(3);
  j->Change(0, 100);
  Run(0.2f);
  const int shown = j->_curNumber;
  ASSERT_GT(shown, 0);
  ASSERT_LT(shown, 100);
  j->Change(100, 200);
  // The start stays at the first count's 0, so the step comes from the whole way to 200: 200 / 30
  // rounds up to 7.
  EXPECT_EQ(j->_fromNumber, 0);
  EXPECT_FLOAT_EQ(j->different(), 200);
  EXPECT_EQ(j->_speed, 7);
  EXPECT_EQ(j->_curNumber, shown + 7);  // went on from where it was, not from 100
  Run(3);
  EXPECT_EQ(j->_curNumber, 200);
}

TEST_F(NumberJumpTest, RepeatingTheRunningCountIsIgnoredAndReversingRestarts) {
  NumberJump* j = Make(3);
  j->Change(0, 100);
  Run(0.2f);
  const int shown = j->_curNumber;
  j->Change(0, 100);
  // A restart would have put it back to 4, and a continued count would have added another step.
  EXPECT_EQ(j->_curNumber, shown);
  EXPECT_EQ(j->_fromNumber, 0);

  j->Change(100, 50);  // opposite direction: a new count from 100
  EXPECT_EQ(j->_fromNumber, 100);
  // -50 / 30 rounds up to -1, and the first step is taken from the given 100, not from the lower
  // number on show.
  EXPECT_EQ(j->_curNumber, 99);
}

TEST_F(NumberJumpTest, NumberPropertyCountsFromTheShownValue) {
  NumberJump* j = Make(3);
  j->SetNumber(20);
  EXPECT_EQ(j->_fromNumber, 0);
  // number() already gives the target while _curNumber is still counting towards it.
  EXPECT_EQ(j->number(), 20);
  Run(2);
  EXPECT_EQ(j->_curNumber, 20);
  j->SetNumber(20);  // the current target: nothing happens
  EXPECT_FALSE(j->_isJumping);
}

TEST_F(NumberJumpTest, OnlyChangedDigitsRollAndTheyRollUpWhenCountingUp) {
  NumberJump* j = Make(3);
  // SetNumber takes the roll direction from the sign of _speed. No Change has run here to set it,
  // so the test does.
  j->_speed = 1;
  j->SetNumber(110, false);
  Text* tensBefore = j->_numbers[1];
  Text* onesBefore = j->_numbers[0];
  j->SetNumber(111, true);
  EXPECT_EQ(j->_numbers[1], tensBefore);  // unchanged digit: not swapped, not moved
  EXPECT_FLOAT_EQ(Y(tensBefore), 0);
  EXPECT_NE(j->_numbers[0], onesBefore);  // the spare came in ...
  EXPECT_EQ(j->_numbers[0]->text(), "1");
  EXPECT_FLOAT_EQ(Y(j->_numbers[0]), -kCell.y);  // ... from below
  // One tween for the label coming in and one for the label going out; the two unchanged digits
  // have none.
  EXPECT_EQ(j->_tweener.size(), 2u);
  Run(0.1f);
  EXPECT_FLOAT_EQ(Y(j->_numbers[0]), 0);
  EXPECT_FLOAT_EQ(Y(onesBefore), kCell.y);  // the old digit left at the top
}

TEST_F(NumberJumpTest, AStartedRollCompletesWhenTheNextStepComes) {
  NumberJump* j = Make(2);
  j->_speed = -1;
  j->SetNumber(11, false);
  j->SetNumber(10, true);
  // A copy, since the next roll fills _tweener anew and these handles are still needed below.
  auto first = j->_tweener;
  ASSERT_EQ(first.size(), 2u);
  Text* rolling = j->_numbers[0];
  EXPECT_FLOAT_EQ(Y(rolling), kCell.y);  // counting down: comes in from above
  j->SetNumber(9, true);
  for (auto& tw : first) EXPECT_TRUE(tw->IsComplete());
  EXPECT_EQ(j->_numbers[0]->text(), "9");
  EXPECT_FLOAT_EQ(Y(j->_numbers[0]), kCell.y);
  // The label that was rolling in is now the outgoing one, back among the spares of the same cell.
  EXPECT_EQ(j->_unactiveNumbers[0], rolling);
}

TEST_F(NumberJumpTest, HighDigitsWithoutRollTimeSnapAfterTheirDelay) {
  NumberJump* j = Make(9);
  j->_speed = 1;
  j->SetNumber(0, false);
  // Every digit changes, so all nine cells roll and the delay of the highest can be compared with
  // the lowest.
  j->SetNumber(111111111, true);
  Text* high = j->_numbers[8];  // delay 0.064 s, length 0.05 - 0.064 < 0
  Text* low = j->_numbers[0];
  EXPECT_FLOAT_EQ(Y(high), -kCell.y);
  Frame();
  Frame();
  Frame();  // 0.05 s: still waiting out its delay
  EXPECT_FLOAT_EQ(Y(high), -kCell.y);
  Frame();
  Frame();  // past 0.064 s: there at once, no roll
  EXPECT_FLOAT_EQ(Y(high), 0);
  EXPECT_FLOAT_EQ(Y(j->_numbers[7]), 0);
  EXPECT_FLOAT_EQ(Y(low), 0);
}

}  // namespace
}  // namespace bd::test
