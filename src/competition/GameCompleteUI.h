#pragma once
#include <cstdint>
#include <string>

#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class Text;
}

// The result panel at the end of a knife game: the four score components and their sum. It
// submits them to the game server as it opens; the submit button then waits for the stored
// match to say how it stands and hands over to the settlement.
class GameCompleteUI : public LayerBase {
 public:
  static constexpr float kCheckInterval = 0.5f;
  // "game/end" refusals of the game itself (its log, its begin, its wheels: see docs/server.md).
  // There is nothing to wait for; other refusals still settle on the server and show in the
  // records.
  static constexpr int64_t kFirstGameRefusal = 2101, kLastGameRefusal = 2199;
  // Longest wait for the match to settle, in real seconds: a refused "game/end" ends it at once.
  static constexpr float kSettleWaitSeconds = 30.0f;
  static constexpr const char* kNotSettledText = "Your result is still being settled. It will show in your records.";

  // Designer-set; looked up by name when left empty.
  engine::Text* txt_knife_score = nullptr;
  engine::Text* txt_time_score = nullptr;
  engine::Text* txt_lives_score = nullptr;
  engine::Text* txt_combo_score = nullptr;
  engine::Text* txt_finall_score = nullptr;

  int knife_score = 0;
  int time_score = 0;
  int lives_score = 0;
  int combo_score = 0;
  int finall_score = 0;
  int retryCount = 0;

  void Awake() override;
  void Init() override;
  void OpenUI() override;
  void CloseUI() override;
  // The score still has to go in: only the submit button leaves this panel.
  bool OnBackKey() override { return true; }

  void OnSubmitScore();
  // One look at the stored match while the waiting panel is open.
  void CheckCurrentGameState();
  // The server refused this game's end: a game it refuses outright ends with a message and the
  // lobby at once; any other refusal ends the wait for the settlement.
  void OnRefused(int64_t code, const std::string& text);
  bool refused() const { return refused_; }

 private:
  void ResolveReferences();
  bool refused_ = false;
  // Ends the wait without a settlement: a message, and back to the lobby; the match settles on
  // the server and shows in the records.
  void StopWaiting(const char* why);

  bool gameEndRefused_ = false;
  float waitStartedAt_ = 0;
};

}  // namespace bd
