#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace bd {

struct MatchInfo;

// A practice game started from the home screen: the normal game on a fresh local seed, with no
// fee, no server match, no rating and no money or gold change. While it runs, the player's
// match record is set aside (a match left open by an earlier run comes back untouched when the
// player goes home) and the game writes nothing into the stored score parts of a match. The
// best practice score is kept in the preference store.
class PracticeGame : public engine::Component {
 public:
  static constexpr const char* kBestScoreKey = "PracticeBestScore";
  static inline engine::Handle<PracticeGame> instance;

  // From the home screen: sets the match record aside, gives the game a practice match on a
  // fresh seed and loads the game scene. False without a game-server client to hold the match.
  static bool Begin();
  // Another practice game in the running game scene, on a new seed.
  static void PlayAgain();
  // Back to the home screen, the set-aside match record restored.
  static void End();
  // Whether the game now running (or about to) is a practice game from the home screen.
  static bool IsActive();

  static int BestScore();
  // Keeps `score` when it beats the best so far; true when it did.
  static bool RecordScore(int score);

  int seed() const { return seed_; }

  void OnDestroy() override;

 private:
  static PracticeGame* Ensure();
  void NewPracticeMatch();

  bool active_ = false;
  int seed_ = 0;
  std::shared_ptr<MatchInfo> setAside_;
};

}  // namespace bd
