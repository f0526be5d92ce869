#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/RoomItem.h"
#include "ui/LayerBase.h"
#include "ui/NotificationHandlers.h"

namespace bd {

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

// The panel between room entry and the game: the player, a rival (made-up names cycle until
// the server names the real one), the room's fee and reward, and a countdown. At 05 it asks the
// game server to begin the match, at 02 it starts the game, at 00 it closes over the running
// game, or, when the match never began, returns to the lobby with a message.
class MatchingUI : public LayerBase, public NotificationHandlers<MatchingUI> {
 public:
  static const Table& NotificationTable();

  static constexpr const char* kRandomRivalsName = "RandomRivalsInfo";
  static constexpr const char* kUpdateTimerName = "UpdateTimer";
  static constexpr float kRivalStep = 0.5f;
  static constexpr float kTimerStep = 1.0f;
  static const std::array<std::string, 7> rivalNames;

  // Designer-set; looked up by path when left empty (btn_back and btn_start_now are only
  // designer-set).
  engine::Button* btn_back = nullptr;
  engine::Button* btn_start_now = nullptr;
  engine::Text* txt_title = nullptr;
  engine::Text* txt_timer = nullptr;
  engine::Image* img_self_head = nullptr;
  engine::Text* txt_self_nick = nullptr;
  engine::Image* img_rival_head = nullptr;
  engine::Text* txt_rival_nick = nullptr;
  engine::Image* img_win_icon = nullptr;
  engine::Text* txt_win_value = nullptr;
  engine::Image* img_cost_icon = nullptr;
  engine::Text* txt_cost_value = nullptr;

  std::shared_ptr<RoomItem> roomItem;
  int currentTimer = 0;
  bool IsLoadGame = false;
  int currentRivalIndex = 0;

  // The uniform draw of a rival index in 0..6 (the engine's random source unless replaced).
  static inline std::function<int()> drawRivalIndex;

  void Awake() override;
  void Init() override;

  using LayerBase::OpenUI;
  void OpenUI(int roomId);
  // Stops both repeating steps, then closes.
  void CloseUI() override;
  // What the back button does while it is offered; nothing once the match is under way.
  bool OnBackKey() override;

  void ExitMatching();
  void OnStartNow();
  void OnMatchInfoResponce();
  void RandomRivalsInfo();
  void UpdateTimer();
  void OnLoadGame();
  void OnEnterGame();

  // True once the server's rival replaced the cycling names.
  bool RivalKnown() const { return rivalKnown_; }

 private:
  // A matching whose game loaded the game scene goes on there: the new scene's panel picks up
  // the countdown where the old one stopped.
  struct Handover {
    int roomId = 0;
    int currentTimer = 0;
    int currentRivalIndex = 0;
    int64_t frame = 0;  // taken up on the next frames only, never by a later scene
  };
  static inline std::optional<Handover> handover_;

  void ResolveReferences();
  void SendMatchBegin(bool shortenOnReply);
  void ShowTimer();
  void ShowRival(int headIndex, const std::string& name);
  void FillRoom();
  void SendEnterGameEvent();
  bool ResumeHandover();
  bool rivalKnown_ = false;
};

}  // namespace bd
