/*
 * Adds up the four score parts of a finished game, stores the total locally and posts it to the
 * server while the panel opens. The submit button posts nothing more: it starts a repeated look at
 * the stored match, which ends in the settlement panel or, on a refusal or timeout, back in the
 * lobby. A refusal reaches OnRefused at any moment after opening; it either leaves the panel at
 * once or sets a flag that the next look reads. OpenUI must therefore have run for the current
 * game before OnSubmitScore.
 */
#include "competition/GameCompleteUI.h"

#include <string>

#include "competition/GameLobbyUI.h"
#include "competition/SettlementUI.h"
#include "engine/platform/AppEvents.h"
#include "competition/WidgetLookup.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Text.h"
#include "game/GamePlayManager.h"
#include "net/APIManager.h"
#include "persistence/PlayerInfo.h"
#include "ui/MessageBoxUI.h"
#include "ui/SoundManager.h"
#include "ui/Toast.h"
#include "ui/UIManager.h"
#include "ui/WaitingUI.h"
#include "util/GameLog.h"

namespace bd {

namespace {

// Null when there is no UI manager, so callers test the result before using it.
template <class T>
T* Panel() {
  return UIManager::Instance ? UIManager::Instance->GetSubPanel<T>() : nullptr;
}

void Show(engine::Text* label, int value) {
  if (label) label->SetText(std::to_string(value));
}

}  // namespace

// Runs from both Awake and Init, so the labels are found whichever of the two comes first.
void GameCompleteUI::ResolveReferences() {
  engine::Transform* t = transform();
  WidgetLookup::Component(txt_knife_score, t, "knife_score_value");
  WidgetLookup::Component(txt_time_score, t, "time_score_value");
  WidgetLookup::Component(txt_lives_score, t, "lives_score_value");
  WidgetLookup::Component(txt_combo_score, t, "combo_score_value");
  WidgetLookup::Component(txt_finall_score, t, "finall_score_value");
}

void GameCompleteUI::Awake() { ResolveReferences(); }

void GameCompleteUI::Init() {
  ResolveReferences();
  LayerBase::Init();
}

void GameCompleteUI::OpenUI() {
  // The live game holds the scores when the panel follows directly on play. Without one, as when
  // the lobby reopens an unfinished submission from outside the game, the values kept in
  // PlayerInfo stand in.
  if (const GamePlayManager* game = GamePlayManager::instance.get()) {
    knife_score = game->knife_score;
    time_score = game->time_score;
    lives_score = game->lives_score;
    combo_score = game->combo_score;
  } else {
    knife_score = PlayerInfo::CurrentKnifeScore();
    time_score = PlayerInfo::CurrentTimeScore();
    lives_score = PlayerInfo::CurrentLivesScore();
    combo_score = PlayerInfo::CurrentComboScore();
  }
  // Parts of 120, 30, 20 and 15 give 185, and that one sum is what gets shown, stored and posted.
  finall_score = knife_score + time_score + lives_score + combo_score;
  Show(txt_knife_score, knife_score);
  Show(txt_time_score, time_score);
  Show(txt_lives_score, lives_score);
  Show(txt_combo_score, combo_score);
  Show(txt_finall_score, finall_score);

  PlayerInfo::SetCurrentLevelScore(finall_score);
  APIManager* api = APIManager::Instance;
  if (api) {
    // Filled in through a reference before the post below, because the request body is dumped from
    // this same object.
    GameScore& score = api->PlayerData().CurrentGameScore();
    score.knifeScore = knife_score;
    score.timeScore = time_score;
    score.liveScore = lives_score;
    score.comboScore = combo_score;
  }
  retryCount = 1;
  LayerBase::OpenUI();

  // Cleared before the new post, or a refusal left over from an earlier game would end this game's
  // wait at its first look.
  gameEndRefused_ = false;
  // Without the API the scores are still shown, but nothing is posted.
  if (!api) return;
  if (api->PlayerData().IsNewPlayerGuide()) api->UserGuideCommit();
  refused_ = false;
  const std::string log = GamePlayManager::StoredInputLog(api->PlayerData().CurrentGameID());
  if (GamePlayManager* game = GamePlayManager::instance.get()) {
    // A game in which no knife landed never reported its begin; the server takes no end
    // without one.
    if (!game->PostServerGameBegin && api->PlayerData().CurrentGameID() != 0) {
      // Set before posting, so the begin goes out once for this game; it has to precede the end
      // posted below. A game id of 0 counts as no game and sends no begin.
      game->PostServerGameBegin = true;
      api->PostGameBegin();
    }
  }
  // The reply can arrive after the panel is gone; the handle then gives null and the refusal is
  // dropped.
  auto self = handle<GameCompleteUI>();
  auto request = api->PostGameEnd(finall_score, api->PlayerData().CurrentGameScore().ToJson().dump(), log);
  if (request) {
    request->AddFailedHandler([self](int64_t code, const std::string& text) {
      if (GameCompleteUI* panel = self.get()) panel->OnRefused(code, text);
    });
  }
}

void GameCompleteUI::OnRefused(int64_t code, const std::string& text) {
  // Both bounds belong to the range: 2101 and 2199 refuse the game itself, while 2100 or 2200 only
  // raises the flag. In that case the panel stays open until CheckCurrentGameState sees the flag.
  if (code < kFirstGameRefusal || code > kLastGameRefusal) {
    GameLog::Error(">>>>>result: game end refused with code " + std::to_string(code));
    gameEndRefused_ = true;
    return;
  }
  // The game itself is refused: the panel would poll a game the server will never settle.
  GameLog::Alert(">>>>>result: the server refused the game (" + std::to_string(code) + "): " + text);
  // From here OnSubmitScore returns at once, so no new wait can start for this game.
  refused_ = true;
  engine::AppEvents::Emit("game_refused", {{"code", code}});
  // The player may already have pressed submit, in which case the waiting panel is open and still
  // polling.
  if (WaitingUI* waiting = Panel<WaitingUI>()) waiting->CloseUI();
  CloseUI();
  if (MessageBoxUI* box = Panel<MessageBoxUI>()) box->OpenUI(MsgBoxType::MatchAbnormal);
  if (GameLobbyUI* lobby = Panel<GameLobbyUI>()) lobby->OpenUI(false);
}

void GameCompleteUI::CloseUI() { LayerBase::CloseUI(); }

void GameCompleteUI::OnSubmitScore() {
  if (refused_) return;
  GameLog::Log(">>>>>result: submit pressed, waiting for the match state");
  // Taken before the polling starts, since each look measures the timeout from this moment.
  waitStartedAt_ = engine::Time::realtimeSinceStartup();
  auto self = handle<GameCompleteUI>();
  if (WaitingUI* waiting = Panel<WaitingUI>()) {
    waiting->OpenUI(
        [self] {
          if (GameCompleteUI* panel = self.get()) panel->CheckCurrentGameState();
        },
        kCheckInterval);
  }
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
}

void GameCompleteUI::CheckCurrentGameState() {
  APIManager* api = APIManager::Instance;
  std::shared_ptr<MatchInfo> match = api ? api->PlayerData().MatchInfoData() : nullptr;
  // No match, or one without the player's own part, reads as status 0 and so counts as not settled
  // yet.
  const int status = match && match->mine ? match->mine->status : 0;
  if (status != 4 && status != 5) {
    // Refusal and timeout are tested only while the match is unsettled, so a status of 4 or 5 wins
    // over both. The limit is noticed at the first look past 30 seconds; at exactly 30 the wait
    // goes on.
    if (gameEndRefused_) StopWaiting("the score was refused");
    else if (engine::Time::realtimeSinceStartup() - waitStartedAt_ > kSettleWaitSeconds) StopWaiting("no settled state in time");
    return;
  }
  CloseUI();
  SettlementType type = SettlementType::waiting;
  // Status 4 keeps the waiting type. For 5, a win value of 1 is a victory and any other value a
  // failure; match can't be null here, because a nonzero status was read from it.
  if (status == 5) type = match->win != 1 ? SettlementType::failure : SettlementType::vectory;
  if (SettlementUI* settlement = Panel<SettlementUI>()) settlement->OpenUI(type, match);
  if (WaitingUI* waiting = Panel<WaitingUI>()) waiting->CloseUI();
}

// Closes the waiting panel first to end the polling, then this panel, and only then opens the
// lobby. The emitted game id is 0 when no match is stored.
void GameCompleteUI::StopWaiting(const char* why) {
  GameLog::Error(std::string(">>>>>result: stopped waiting for the settlement, ") + why);
  if (WaitingUI* waiting = Panel<WaitingUI>()) waiting->CloseUI();
  CloseUI();
  APIManager* api = APIManager::Instance;
  const auto match = api ? api->PlayerData().MatchInfoData() : nullptr;
  engine::AppEvents::Emit("result_unsettled",
                          {{"game_id", match && match->mine ? match->mine->game_id : 0}, {"reason", why}});
  if (GameLobbyUI* lobby = Panel<GameLobbyUI>()) lobby->OpenUI(false);
  if (engine::Scene* s = scene())
    if (Toast* toast = s->FindObjectOfType<Toast>()) toast->ShowMessage(kNotSettledText, 3.0f);
}

}  // namespace bd
