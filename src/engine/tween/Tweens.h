#pragma once
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace bd::engine {

class Transform;
class GameObject;
class Component;

// Builders for the usual tweens; each is started at once and returns the tween for chaining.
// Transform tweens use the transform as target (for Kill) and its object as guard.
namespace Tweens {

TweenPtr Float(std::function<float()> get, std::function<void(float)> set, float to, float duration);
// A float tween guarded by a component: it stops when the component is gone.
TweenPtr Float(Component* guard, std::function<float()> get, std::function<void(float)> set, float to, float duration);
TweenPtr Move(Transform* t, Vec2 to, float duration);
TweenPtr LocalMove(Transform* t, Vec2 to, float duration);
TweenPtr LocalMoveX(Transform* t, float to, float duration);
TweenPtr LocalMoveY(Transform* t, float to, float duration);
TweenPtr Scale(Transform* t, Vec2 to, float duration);
TweenPtr Scale(Transform* t, float to, float duration);
TweenPtr RotateZ(Transform* t, float toDegrees, float duration);  // local z rotation
// Transparency of anything with an alpha, guarded and targeted by the component that owns it.
TweenPtr Fade(Component* owner, std::function<float()> get, std::function<void(float)> set, float to, float duration);
std::shared_ptr<Sequence> NewSequence();
// Pure time: a tween that only waits (for sequences and delayed completion callbacks).
TweenPtr Interval(float seconds);

int Kill(const void* target, bool complete = false);
int Kill(Transform* t, bool complete = false);

}  // namespace Tweens

}  // namespace bd::engine
