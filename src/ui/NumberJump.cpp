/*
 * Counts from one integer to another in timed steps and rolls the digit cells that differ. Change
 * sets up the count and takes the first step, CountRoutine repeats StepOnce after each interval,
 * and StepOnce shows the new value through the tweened SetNumber. Each cell position has a visible
 * and a spare text, which trade places whenever that digit rolls.
 */
#include "ui/NumberJump.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bd {

using namespace engine;

namespace {
RectTransform* RectOf(Text* cell) { return cell ? cell->gameObject()->GetComponent<RectTransform>() : nullptr; }
}  // namespace

std::string NumberJump::DigitText(int number, int i) {
  const std::string s = std::to_string(number);
  if (i < 0 || i >= static_cast<int>(s.size())) return "0";
  // For 123 and i = 0 the index is 3 - 1 - 0 = 2, giving "3"; i = 3 has already returned "0".
  return std::string(1, s[s.size() - 1 - static_cast<size_t>(i)]);
}

int NumberJump::StepFor(float different, float duration, float rollingDuration) {
  float steps = duration / rollingDuration;
  // With the default durations there are about 30 steps: a difference of 100 gives ceil(3.33) = 4,
  // and -100 gives ceil(-3.33) = -3.
  int speed = static_cast<int>(std::ceil(different / steps));
  // A small negative difference such as -10 rounds up to 0, which would never reach the target.
  if (speed == 0) speed = different > 0 ? 1 : -1;
  return speed;
}

void NumberJump::Awake() {
  if (!_numbers.empty() && !_unactiveNumbers.empty())
    if (RectTransform* rt = RectOf(_numbers.front())) _numberSize = rt->size();
}

void NumberJump::SetNumber(int value) {
  // Compared with the target, not the shown value, so repeating the current target does not
  // restart a running count.
  if (value != _toNumber) Change(_curNumber, value);
}

void NumberJump::SetNumber(int v, bool isTween) {
  if (!isTween) {
    for (size_t i = 0; i < _numbers.size(); ++i)
      if (_numbers[i]) _numbers[i]->SetText(DigitText(v, static_cast<int>(i)));
    return;
  }
  // The previous step's tweens are ended first, because the same cells are about to be placed and
  // animated again.
  for (auto& tw : _tweener)
    if (tw) tw->Complete();
  _tweener.clear();

  const size_t cells = std::min(_numbers.size(), _unactiveNumbers.size());
  const float h = _numberSize.y;
  for (size_t i = 0; i < cells; ++i) {
    Text* spare = _unactiveNumbers[i];
    Text* shown = _numbers[i];
    RectTransform* spareRt = RectOf(spare);
    RectTransform* shownRt = RectOf(shown);
    if (!spareRt || !shownRt) continue;
    spare->SetText(DigitText(v, static_cast<int>(i)));
    const float x = spareRt->anchoredPosition().x;
    // Counting up, the spare waits at -h and both cells move by +h; counting down mirrors this.
    spareRt->SetAnchoredPosition({x, _speed > 0 ? -h : h});
    shownRt->SetAnchoredPosition({x, 0});
    if (spare->text() == shown->text()) continue;
    const float delay = _delay * static_cast<float>(i);
    // Later cells start later but roll faster, so they finish together: cell 2 waits 0.016 s and
    // rolls for 0.034 s of the default 0.05 s. From cell 7 on the delay exceeds the interval and
    // the length is clamped to 0.
    const float length = std::max(0.0f, _rollingDuration - delay);
    _tweener.push_back(MoveY(shown, _speed > 0 ? h : -h, delay, length));
    _tweener.push_back(MoveY(spare, 0, delay, length));
    // The spare now carries the current digit, so it becomes the visible cell. The tweens hold the
    // cells themselves, not indices, and are unaffected.
    std::swap(_numbers[i], _unactiveNumbers[i]);
  }
}

TweenPtr NumberJump::MoveY(Text* cell, float toY, float delay, float length) {
  RectTransform* rt = RectOf(cell);
  auto tw = Tweens::Float(
      cell, [rt] { return rt->anchoredPosition().y; },
      [rt](float y) { rt->SetAnchoredPosition({rt->anchoredPosition().x, y}); }, toY, length);
  tw->SetDelay(delay);
  return tw;
}

void NumberJump::Change(int from, int to) {
  if (_isJumping && from == _fromNumber && to == _toNumber) return;
  const int step = to - from;
  // A change that starts at the old target and keeps the direction extends the running count. With
  // 0 to 100 showing 40, Change(100, 160) goes on from 40, with the step derived from the whole 0
  // to 160.
  const bool continues = _isJumping && from == _toNumber &&
                         ((step > 0 && _different > 0) || (step < 0 && _different < 0));
  if (continues) {
    from = _fromNumber;
  } else {
    _curNumber = from;
    _fromNumber = from;
  }
  _toNumber = to;
  _different = static_cast<float>(to) - static_cast<float>(from);
  // Equal from and to give a step of -1, which StepOnce clamps to the target, so the count
  // completes at once.
  _speed = StepFor(_different, _duration, _rollingDuration);

  SetNumber(_curNumber, false);
  _isJumping = true;
  // Otherwise the old routine would keep stepping the new count as well.
  if (routine_) StopCoroutine(routine_);
  routine_ = 0;
  // The first step runs at once, the rest every rollingDuration.
  if (StepOnce()) return;
  if (isActiveAndEnabled()) {
    routine_ = StartCoroutine(CountRoutine());
    return;
  }
  // Without frames to count on (an inactive counter), land on the target at once.
  _curNumber = _toNumber;
  SetNumber(_curNumber, false);
  _isJumping = false;
  if (OnComplete) OnComplete();
}

bool NumberJump::StepOnce() {
  // The clamp keeps the last step from overshooting: 98 + 4 ends at 100.
  if (_speed > 0) _curNumber = std::min(_curNumber + _speed, _toNumber);
  else if (_speed < 0) _curNumber = std::max(_curNumber + _speed, _toNumber);
  SetNumber(_curNumber, true);
  if (_curNumber != _toNumber) return false;
  // Cleared before OnComplete, so that a count started by the listener is not marked as finished
  // afterwards.
  _isJumping = false;
  routine_ = 0;  // a listener may start the next count; this one is over
  if (OnComplete) OnComplete();
  return true;
}

Task NumberJump::CountRoutine() {
  for (;;) {
    co_await WaitForSeconds(_rollingDuration);
    if (StepOnce()) co_return;
  }
}

void NumberJump::TestChange() {
  static std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<int> pick(1, 99999);
  Change(1, pick(rng));
}

}  // namespace bd
