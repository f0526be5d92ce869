#pragma once
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <set>

#include "engine/core/EngineSystem.h"

namespace bd::engine {
class Button;
class Engine;
class Scene;
}  // namespace bd::engine

namespace bd {

class LayerBase;
class GameLobbyUI;
class InputUserInfo;

// A built-in player of the whole competition: it presses start on the home screen, takes a room
// it can afford (or the one it was told), waits through matching, lets the knife bot play,
// submits the result, goes on from the settlement, and repeats for the wanted number of matches.
// It only ever presses the buttons a person would press (and types a name where a person would).
// A new player goes through the guide first: the welcome, a name and head, the tutorial room
// (unless a room was given). A match that settles as waiting is followed up through the lobby's
// records page until it is decided, then the app quits; with `tour` it first changes name and
// head from the side menu and opens the menu's settings. In practice mode it plays practice games
// from the home screen instead (a new player may practise before the guide).
class CompetitionBot : public engine::EngineSystem {
 public:
  struct Settings {
    int matches = 1;
    std::optional<int> room;
    // Pause after each press, in game seconds, so that screens finish moving.
    float pressPause = 0.8f;
    // How often a waiting settlement is looked up again, and for how long, in real seconds.
    float recordRefreshSeconds = 2.0f;
    float waitingGiveUpSeconds = 180.0f;
    // How long the last claim's reply is waited for before quitting, in real seconds.
    float claimWaitSeconds = 15.0f;
    // After the matches: the side menu's name and head entry, then its settings page.
    bool tour = false;
    // Above 0: practice games from the home screen's practice button instead of matches, one
    // after another from the practice result, then home and quit.
    int practiceGames = 0;
    // Called with what is about to be pressed, before the press (screenshots).
    std::function<void(const std::string&)> beforePress;
  };

  explicit CompetitionBot(Settings settings);
  ~CompetitionBot() override;
  static std::shared_ptr<CompetitionBot> Install(engine::Engine& engine, Settings settings);

  void PreUpdate(engine::Scene& scene) override;

  int submitted() const { return submitted_; }
  int decided() const { return static_cast<int>(decided_.size()); }
  int pendingCount() const { return static_cast<int>(pending_.size()); }
  int practiced() const { return practiced_; }

 private:
  bool Press(engine::Button* button, const std::string& what);
  bool ActOnLobby(GameLobbyUI& lobby);
  void ActOnProfile(InputUserInfo& profile);
  // One step of the closing tour; false once it is over.
  bool Tour(GameLobbyUI& lobby);
  bool EnterRoom(GameLobbyUI& lobby);
  void Finish(int code, const char* reason);
  // The home screen; true when it pressed something there.
  bool ActOnHome(engine::Scene& scene);

  Settings settings_;
  int subscription_ = 0;
  double nextActionAt_ = 0;
  int submitted_ = 0;
  std::set<int> decided_;   // games whose settlement showed a result
  std::set<int> pending_;   // games whose settlement showed "waiting"
  std::set<int> claimed_;   // games whose claim reply arrived
  const void* submittedPanelOpening_ = nullptr;
  double lastRefreshAt_ = -1000;
  double pendingSince_ = -1;
  double doneAt_ = -1;
  bool finished_ = false;
  bool newFaceDrawn_ = false;  // on the profile panel now showing
  bool nameTyped_ = false;
  int tourStep_ = 0;
  int practiced_ = 0;        // practice games over
  bool practiceHome_ = false;  // home pressed after the last one
};

}  // namespace bd
