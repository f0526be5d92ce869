#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace bd::engine {

// Plays the states of an AnimatorController in scaled time: named states with lengths, bool and
// trigger parameters, transitions, and an event when a state reaches its end. Nothing is drawn
// here; a state's effect callback or the exposed state and time drive what is seen.
class Animator : public Component {
 public:
  using StateListener = std::function<void(const std::string& state)>;

  // Enters the default state; bools start from the controller's initial values.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  // Set until a transition uses it.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }

  // Jumps to `state` at once. False (with a warning) for a state the controller lacks.
  bool Play(const std::string& state, float normalizedTime = 0);

  const std::string& currentState() const { return state_; }
  bool IsInState(const std::string& name) const { return state_ == name; }
  // Seconds played in the current state (speeds applied).
  float stateTime() const { return time_; }
  // 0 .. 1 within the current loop; a finished state reads 1.
  float normalizedTime() const;
  // 0 for an unknown state.
  float GetStateLength(const std::string& name) const;
  float speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s < 0 ? 0 : s; }

  // Raised when a state plays to its end (every loop for a looping state) and when one is entered.
  int AddStateEndListener(StateListener fn);
  int AddStateEnterListener(StateListener fn);
  void RemoveListener(int id);

  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Enter(const std::string& name, float normalizedTime);
  void Advance(float dt);
  // Takes the first transition whose conditions hold; true when it did.
  bool TryTransition();
  void Raise(const std::map<int, StateListener>& listeners, const std::string& state);

  std::shared_ptr<const AnimatorController> controller_;
  std::map<std::string, bool> bools_;
  std::set<std::string> triggers_;
  std::string state_;
  float time_ = 0;
  float speed_ = 1;
  bool ended_ = false;  // a non-looping state reached its end
  std::map<int, StateListener> endListeners_, enterListeners_;
  int nextListener_ = 1;
};

}  // namespace bd::engine
