#pragma once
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

 private:
  void ResolveReferences();
};

}  // namespace bd
