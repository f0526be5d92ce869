/*
 * Shows how a practice game ended and leads to another one or home. OpenUI records the score,
 * fills the widgets and then opens the layer. Both buttons close the panel before handing over to
 * PracticeGame, and the back key takes the same path as the home button.
 */
#include "competition/PracticeResultUI.h"

#include "competition/PracticeGame.h"
#include "competition/WidgetLookup.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Text.h"
#include "ui/LocalizedText.h"
#include "ui/SoundManager.h"
#include "util/GameLog.h"

namespace bd {

void PracticeResultUI::ResolveReferences() {
  engine::Transform* t = transform();
  WidgetLookup::Component(txt_title, t, "title");
  WidgetLookup::Component(txt_score, t, "score_value");
  WidgetLookup::Component(txt_best, t, "best_value");
  WidgetLookup::Object(obj_new_best, t, "new_best");
}

void PracticeResultUI::Awake() { ResolveReferences(); }

void PracticeResultUI::Init() {
  ResolveReferences();
  LayerBase::Init();
}

void PracticeResultUI::OpenUI(int finalScore, const std::string& reason) {
  score = finalScore;
  // Recorded before the best is read: with 300 stored and 450 scored, BestScore below already
  // returns 450. In the other order the panel would show 300 beside the new-best mark.
  newBest = PracticeGame::RecordScore(finalScore);
  const int best = PracticeGame::BestScore();
  // A reason other than "boss" or "time" gets the lives title.
  const char* titleKey = reason == "boss"   ? "string_practice_end_boss"
                         : reason == "time" ? "string_practice_end_time"
                                            : "string_practice_end_lives";
  if (txt_title) txt_title->SetText(LocalizedText(titleKey));
  if (txt_score) txt_score->SetText(std::to_string(score));
  if (txt_best) txt_best->SetText(LocalizedText("string_practice_best", {std::to_string(best)}));
  WidgetLookup::SetActive(obj_new_best, newBest);
  GameLog::Log(">>>>> practice game over: " + std::to_string(score) + (newBest ? ", a new best" : ""));
  engine::AppEvents::Emit("practice_end", {{"score", score}, {"best", best}, {"new_best", newBest}, {"reason", reason}});
  LayerBase::OpenUI();
}

bool PracticeResultUI::OnBackKey() {
  OnHome();
  return true;
}

void PracticeResultUI::OnPlayAgain() {
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
  CloseUI();
  PracticeGame::PlayAgain();
}

void PracticeResultUI::OnHome() {
  if (SoundManager::instance) SoundManager::instance->PlaybtnSfx();
  CloseUI();
  PracticeGame::End();
}

}  // namespace bd
