#pragma once
#include <functional>
#include <string>

#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class Image;
class InputField;
}  // namespace engine

// The new player's profile: a nickname and a head picture, then straight into matching for the
// tutorial room. Changes are sent without waiting for the reply and shown at once.
class InputUserInfo : public LayerBase {
 public:
  static constexpr int kTutorialRoomId = 1;

  // Designer-set; looked up by child path when left empty.
  engine::Image* img_user_head = nullptr;
  engine::InputField* input_user_name = nullptr;
  int headID = 0;

  // The uniform draw in [min, max] (the engine's random source unless replaced).
  static inline std::function<int(int, int)> drawHead;

  void Awake() override;
  void Init() override;

  void OpenUI() override;
  void RandomUserHead();
  void NextToStartGame();
  void TurnToAccountLoginInUI();

  // The head a draw lands on: the drawn index, or the next one (wrapping to 0) when it is the
  // head already chosen.
  static int NextHead(int draw, int current, int count);

 private:
  void ResolveReferences();
  void ShowHead(int index);
};

}  // namespace bd
