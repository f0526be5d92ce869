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
// tutorial room. Changes are sent without waiting for the reply and shown at once. The side menu
// opens the same panel to change name and head later: then its button only saves and closes.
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
  // From the side menu: the same choices, saved without a match.
  void OpenToEdit();
  bool Editing() const { return editing_; }
  // Closes; a new player who leaves it is welcomed by the home screen's guide again.
  bool OnBackKey() override;
  void RandomUserHead();
  void NextToStartGame();
  void TurnToAccountLoginInUI();

  // The head a draw lands on: the drawn index, or the next one (wrapping to 0) when it is the
  // head already chosen.
  static int NextHead(int draw, int current, int count);

 private:
  void ResolveReferences();
  void ShowHead(int index);
  void ShowMode(bool editing);
  // Sends and shows a changed name and head; the trimmed name (empty: unchanged).
  std::string ApplyChanges();
  bool editing_ = false;
};

}  // namespace bd
