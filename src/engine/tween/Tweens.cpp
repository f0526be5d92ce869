/*
 * Builds tweens from a getter, a setter, an end value and a duration, and hands them to the
 * engine's tween manager. The transform builders share one helper that also sets the target, by
 * which Kill finds the tween, and the guard. A tween started inside a tween callback is first
 * stepped on the next frame, because the manager's Tick stops at the count it began with.
 */
#include "engine/tween/Tweens.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace bd::engine::Tweens {

namespace {

class IntervalTween : public Tween {
 public:
  explicit IntervalTween(float d) : Tween(d) { ease_ = Ease::Linear; }
 protected:
  void Apply(float) override {}
};

TweenPtr Start(TweenPtr t) { return Engine::Get().Tweens().Add(std::move(t)); }

// The callers' lambdas hold t as a plain pointer, so the guard is a weak reference to its game
// object: it tells whether the object still exists without keeping it alive. T must be spelled out
// in the call, as it can't be deduced from a lambda.
template <class T>
TweenPtr OnTransform(Transform* t, std::function<T()> get, std::function<void(T)> set, T to, float duration) {
  auto tw = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), to, duration);
  tw->SetTarget(t);
  tw->SetGuard(std::weak_ptr<const void>(t->gameObject()->shared_from_this()));
  return Start(tw);
}

}  // namespace

// Sets neither target nor guard, so whatever get and set capture must outlive the tween.
TweenPtr Float(std::function<float()> get, std::function<void(float)> set, float to, float duration) {
  return Start(std::make_shared<ValueTween<float>>(std::move(get), std::move(set), to, duration));
}

TweenPtr Float(Component* guard, std::function<float()> get, std::function<void(float)> set, float to,
               float duration) {
  auto tw = std::make_shared<ValueTween<float>>(std::move(get), std::move(set), to, duration);
  tw->SetTarget(guard);
  tw->SetGuard(std::weak_ptr<const void>(guard->shared_from_this()));
  return Start(tw);
}

TweenPtr Move(Transform* t, Vec2 to, float duration) {
  return OnTransform<Vec2>(t, [t] { return t->position(); }, [t](Vec2 v) { t->SetPosition(v); }, to, duration);
}

TweenPtr LocalMove(Transform* t, Vec2 to, float duration) {
  return OnTransform<Vec2>(t, [t] { return t->localPosition(); }, [t](Vec2 v) { t->SetLocalPosition(v); }, to,
                           duration);
}

// The setter reads y afresh at each step, so a LocalMoveY on the same transform can run alongside
// without either undoing the other.
TweenPtr LocalMoveX(Transform* t, float to, float duration) {
  return OnTransform<float>(
      t, [t] { return t->localPosition().x; },
      [t](float v) { t->SetLocalPosition({v, t->localPosition().y}); }, to, duration);
}

TweenPtr LocalMoveY(Transform* t, float to, float duration) {
  return OnTransform<float>(
      t, [t] { return t->localPosition().y; },
      [t](float v) { t->SetLocalPosition({t->localPosition().x, v}); }, to, duration);
}

TweenPtr Scale(Transform* t, Vec2 to, float duration) {
  return OnTransform<Vec2>(t, [t] { return t->localScale(); }, [t](Vec2 v) { t->SetLocalScale(v); }, to, duration);
}

TweenPtr Scale(Transform* t, float to, float duration) { return Scale(t, Vec2{to, to}, duration); }

TweenPtr RotateZ(Transform* t, float to, float duration) {
  return OnTransform<float>(t, [t] { return t->localRotation(); }, [t](float v) { t->SetLocalRotation(v); }, to,
                            duration);
}

TweenPtr Fade(Component* owner, std::function<float()> get, std::function<void(float)> set, float to,
              float duration) {
  return Float(owner, std::move(get), std::move(set), to, duration);
}

// Keeps its own typed pointer, since Start returns a plain TweenPtr without the Sequence methods.
std::shared_ptr<Sequence> NewSequence() {
  auto s = std::make_shared<Sequence>();
  Start(s);
  return s;
}

TweenPtr Interval(float seconds) { return Start(std::make_shared<IntervalTween>(seconds)); }

int Kill(const void* target, bool complete) { return Engine::Get().Tweens().Kill(target, complete); }
// The cast selects the const void* overload; without it this function would call itself forever.
int Kill(Transform* t, bool complete) { return Kill(static_cast<const void*>(t), complete); }

}  // namespace bd::engine::Tweens
