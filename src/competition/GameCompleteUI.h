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
  // Reply codes from here on refuse the game itself (see docs/server.md); below are the
  // request layer's own (signature, token, lost connection).
  static constexpr int64_t kFirstGameRefusal = 2000;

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

  void OnSubmitScore();
  // One look at the stored match while the waiting panel is open.
  void CheckCurrentGameState();
  // The server refused this game's end: a message, and back to the lobby.
  void OnRefused(int64_t code, const std::string& text);
  bool refused() const { return refused_; }

 private:
  void ResolveReferences();
  bool refused_ = false;
};

}  // namespace bd
