#pragma once
#include <string>

#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class GameObject;
class Text;
}  // namespace engine

// The end of a practice game: how it ended, its score and the best practice score, with a new
// game or the way home. Nothing is sent anywhere.
class PracticeResultUI : public LayerBase {
 public:
  // Designer-set; looked up by name when left empty.
  engine::Text* txt_title = nullptr;      // "title"
  engine::Text* txt_score = nullptr;      // "score_value"
  engine::Text* txt_best = nullptr;       // "best_value"
  engine::GameObject* obj_new_best = nullptr;  // "new_best"

  int score = 0;
  bool newBest = false;

  void Awake() override;
  void Init() override;
  // `reason` as the game ended: "boss", "time" or "lives".
  void OpenUI(int finalScore, const std::string& reason);
  // The back key goes home.
  bool OnBackKey() override;

  void OnPlayAgain();
  void OnHome();

 private:
  void ResolveReferences();
};

}  // namespace bd
