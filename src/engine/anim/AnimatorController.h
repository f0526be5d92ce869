#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bd::engine {

class GameObject;

// One state of an animator: how long it plays and, for the stand-in, what it does to the
// object while it plays (`effect` gets the normalised time, 0 .. 1 within the current loop).
struct AnimatorState {
  std::string name;
  float length = 1;  // seconds at speed 1
  bool loop = false;
  float speed = 1;
  std::function<void(GameObject&, float normalizedTime)> effect;
};

// A condition of a transition on a parameter.
struct AnimatorCondition {
  enum class Mode { If, IfNot, Trigger };
  std::string parameter;
  Mode mode = Mode::If;
};

// From `from` (empty: any state) to `to` when every condition holds and, with an exit time,
// once the state has played that far (normalised; 1 = its end).
struct AnimatorTransition {
  std::string from;
  std::string to;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;
};

// The designer's state machine of an animator, shared by every clone of a template.
class AnimatorController {
 public:
  AnimatorController& AddState(AnimatorState s);
  AnimatorController& AddTransition(AnimatorTransition t);
  AnimatorController& AddBool(const std::string& name, bool initial = false);
  AnimatorController& AddTrigger(const std::string& name);
  // The state entered on start and whenever the object is shown again; the first one added
  // unless set.
  AnimatorController& SetDefaultState(const std::string& name);

  const AnimatorState* FindState(const std::string& name) const;
  const std::string& defaultState() const { return defaultState_; }
  const std::vector<AnimatorState>& states() const { return states_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  const std::map<std::string, bool>& bools() const { return bools_; }
  bool IsTrigger(const std::string& name) const;

 private:
  std::vector<AnimatorState> states_;
  std::vector<AnimatorTransition> transitions_;
  std::map<std::string, bool> bools_;
  std::vector<std::string> triggers_;
  std::string defaultState_;
};

}  // namespace bd::engine
