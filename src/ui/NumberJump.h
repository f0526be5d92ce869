#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/task/Task.h"
#include "engine/tween/Tween.h"

namespace bd {

namespace engine {
class Text;
}

// A rolling-digit counter: an integer shown as a row of digit cells; a change counts from the
// old to the new value in about duration / rollingDuration equal steps, and every step rolls
// the digits that change like an odometer, staggered from the ones digit up.
class NumberJump : public engine::Component {
 public:
  // Designer-set. Index 0 is the ones digit; one spare cell per visible cell.
  std::vector<engine::Text*> _numbers;
  std::vector<engine::Text*> _unactiveNumbers;
  float _duration = 1.5f;
  float _rollingDuration = 0.05f;
  float _delay = 0.008f;

  int _speed = 0;
  engine::Vec2 _numberSize{};
  int _curNumber = 0;
  int _fromNumber = 0;
  int _toNumber = 0;
  float _different = 0;
  bool _isJumping = false;
  std::vector<engine::TweenPtr> _tweener;
  std::function<void()> OnComplete;

  float duration() const { return _duration; }
  void SetDuration(float d) { _duration = d; }
  float different() const { return _different; }
  // The target of the count. Setting a new target counts there from the shown value.
  int number() const { return _toNumber; }
  void SetNumber(int value);

  void Awake() override;

  void Change(int from, int to);
  // Shows `v` at once, or with rolling digits.
  void SetNumber(int v, bool isTween);
  // Designer test hook: counts from 1 to a random number up to 99,999.
  void TestChange();

  // The text of digit cell `i` for `number`: the i-th character from the right of its decimal
  // form, "0" past its start (a minus sign takes a cell like a digit).
  static std::string DigitText(int number, int i);
  // The count step for a difference: different / (duration / rollingDuration), rounded towards
  // plus infinity; never 0 (1 upwards, -1 otherwise).
  static int StepFor(float different, float duration, float rollingDuration);

 private:
  // One tick of the count; true when the target is reached.
  bool StepOnce();
  engine::Task CountRoutine();
  engine::TweenPtr MoveY(engine::Text* cell, float toY, float delay, float length);

  engine::TaskId routine_ = 0;
};

}  // namespace bd
