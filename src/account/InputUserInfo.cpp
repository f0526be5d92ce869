/*
 * Lets the player choose a name and a face, in two modes kept in `editing_`. OpenUI starts the new
 * player's mode, which leads on to the tutorial match; OpenToEdit starts the menu's mode, which
 * saves and closes. The chosen face lives in `headID` until NextToStartGame calls ApplyChanges,
 * which sends what differs to the server and updates the local player data and the lobby.
 */
#include "account/InputUserInfo.h"

#include <cctype>

#include "account/AccountUI.h"
#include "competition/MatchingUI.h"
#include "competition/MainMenu.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/AppEvents.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/GameTools.h"
#include "net/APIManager.h"
#include "sdk/TrackerManager.h"
#include "ui/PanelKit.h"
#include "ui/UIManager.h"
#include "util/GameLog.h"
#include "util/GameTool.h"

namespace bd {

namespace {

// The cast matters because isspace is undefined for negative values, which bytes of non-ASCII
// names can be. "  Al " gives b = 2, e = 4 and so "Al"; text of spaces only gives "".
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Gives 0 when there is no client or no login data yet, so callers always have an index to compare
// with.
int PlayerHeadIndex() {
  APIManager* api = APIManager::Instance;
  const auto& login = api ? api->PlayerData().LoginData() : nullptr;
  return login ? login->head_index : 0;
}

}  // namespace

void InputUserInfo::ResolveReferences() {
  GameTool::InitializeCompont(img_user_head, transform(), "user_head");
  GameTool::InitializeCompont(input_user_name, transform(), "user_name_input");
}

void InputUserInfo::Awake() { ResolveReferences(); }

void InputUserInfo::Init() {
  ResolveReferences();
  LayerBase::Init();
  auto self = handle<InputUserInfo>();
  // The main menu opens this panel through a stored function. It holds a handle, so calling it
  // after the panel has gone does nothing.
  MainMenu::openInputUserInfo = [self] {
    if (InputUserInfo* p = self.get()) p->OpenUI();
  };
}

void InputUserInfo::ShowHead(int index) {
  UIManager* ui = UIManager::Instance;
  if (img_user_head && ui) img_user_head->SetSprite(ui->GetHeadSprite(index));
}

// Sets wording and visibility for both modes each time, since the same panel object is reused and
// would otherwise keep the look of its last opening. Children that are not found are skipped.
void InputUserInfo::ShowMode(bool editing) {
  editing_ = editing;
  auto text = [this](const char* path) -> engine::Text* {
    engine::Transform* t = transform()->Find(path);
    return t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
  };
  auto show = [this](const char* path, bool on) {
    if (engine::Transform* t = transform()->Find(path)) t->gameObject()->SetActive(on);
  };
  if (engine::Text* title = text("txt_title")) title->SetText(editing ? "YOUR PLAYER" : "CREATE YOUR PLAYER");
  if (engine::Text* hint = text("txt_hint"))
    hint->SetText(editing ? "Change your name and face whenever you like."
                          : "Pick a name and a face, then play your first match.");
  if (engine::Text* label = text("start_btn/txt_btn_text")) label->SetText(editing ? "SAVE" : "PLAY");
  show("txt_have_account", !editing);
  show("login_btn", !editing);
  show("btn_close", editing);
}

bool InputUserInfo::OnBackKey() {
  CloseUI();
  // A new player who backs out goes on to the home screen, where the guide may be due; someone
  // editing from the menu does not trigger it.
  if (!editing_ && scene())
    if (MainMenu* home = scene()->FindObjectOfType<MainMenu>()) home->ShowGuideIfDue();
  return true;
}

void InputUserInfo::OpenToEdit() {
  // OpenUI comes first because it switches to the new player's mode; the other way round, the
  // editing mode would be lost.
  OpenUI();
  ShowMode(true);
  // The name in use, ready to change.
  if (input_user_name && APIManager::Instance) input_user_name->SetText(APIManager::Instance->PlayerData().PlayerNick());
}

void InputUserInfo::OpenUI() {
  ShowMode(false);
  LayerBase::OpenUI();
  ShowHead(-1);
  // Starts again from the face in use, so one drawn earlier but never saved is forgotten and does
  // not count as a change.
  headID = PlayerHeadIndex();
  APIManager* api = APIManager::Instance;
  if (input_user_name && api)
    if (engine::Text* hint = input_user_name->placeholder()) hint->SetText(api->PlayerData().PlayerNick());
}

// Moves a draw that repeats the current face on to the next, wrapping at the end: of 4 faces with
// 3 in use, a draw of 3 gives 0 and a draw of 1 stays 1. With a single face the result is 0 again.
int InputUserInfo::NextHead(int draw, int current, int count) {
  if (count <= 0) return 0;
  return draw == current ? (draw + 1) % count : draw;
}

void InputUserInfo::RandomUserHead() {
  UIManager* ui = UIManager::Instance;
  const int count = ui ? static_cast<int>(ui->head_sprites.size()) : 0;
  if (count <= 0) return;
  // `drawHead`, when set, replaces the random source and receives the same bounds.
  const int draw = drawHead ? drawHead(0, count - 1) : GameTools::GetRandomByTween(0, count - 1);
  headID = NextHead(draw, headID, count);
  ShowHead(headID);
}

// Returns the new name, or an empty string when the name was left alone, which the caller reports
// as not renamed. Name and face are handled separately, so either can change without the other.
std::string InputUserInfo::ApplyChanges() {
  APIManager* api = APIManager::Instance;
  // A name of spaces only is no name: the server would refuse it and the lobby would show none.
  std::string name = Trimmed(input_user_name ? input_user_name->text() : std::string());
  // Saving the menu's copy of the name in use is no change.
  if (editing_ && api && name == api->PlayerData().PlayerNick()) name.clear();
  // The local name is updated as soon as the request is sent, without waiting for an answer, so
  // the lobby shows it at once.
  if (api && !name.empty()) {
    api->RequestChangeNick(name);
    api->PlayerData().SetPlayerNick(name);
    if (UIManager* ui = UIManager::Instance) ui->RefrushNick();
  }
  if (api && headID != PlayerHeadIndex()) {
    api->RequestChangeHead(headID);
    // Recording the face here makes the comparison above equal next time, so saving again sends
    // nothing.
    if (const auto& login = api->PlayerData().LoginData()) login->head_index = headID;
    if (UIManager* ui = UIManager::Instance) ui->RefrushHead();
  }
  return name;
}

void InputUserInfo::NextToStartGame() {
  // Applied in both modes, and before the panel closes or the match opens.
  const std::string name = ApplyChanges();
  if (editing_) {
    CloseUI();
    PanelKit::PlayClick();
    engine::AppEvents::Emit("profile_saved", {{"head", headID}, {"renamed", !name.empty()}});
    return;
  }
  UIManager* ui = UIManager::Instance;
  // The matching panel is looked up before this one closes; if there is none, the player stays
  // here instead of facing an empty screen.
  if (MatchingUI* matching = ui ? ui->GetSubPanel<MatchingUI>() : nullptr) {
    CloseUI();
    matching->OpenUI(kTutorialRoomId);
  } else {
    GameLog::Error(">>>>> InputUserInfo: no matching panel in this scene");
  }
  PanelKit::PlayClick();
  TrackerManager::InputUserInfo();
  TrackerManager::TutorialMatching();
  engine::AppEvents::Emit("profile_done", {{"head", headID}, {"named", !name.empty()}});
}

// Opens the login panel without closing this one, so a player who backs out of it can still finish
// here.
void InputUserInfo::TurnToAccountLoginInUI() {
  UIManager* ui = UIManager::Instance;
  if (AccountUI* account = ui ? ui->GetSubPanel<AccountUI>() : nullptr) account->OpenUI(AccountUIType::LogIn);
}

}  // namespace bd
