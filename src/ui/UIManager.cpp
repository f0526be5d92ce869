/*
 * Keeps the panels found under its object and routes value refreshes and the back key. Start runs
 * the SDK step before the panels' Init. The four channels share Add and Run. A released back key
 * goes to the overlays, then the open panels, then the quit question, and stops at the first that
 * takes it. Panels and owners are held as handles that read as null once the object is gone, so
 * they are checked at each use.
 */
#include "ui/UIManager.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/AppEvents.h"
#include "net/APIManager.h"
#include "sdk/SDKManagers.h"
#include "ui/ExitConfirmUI.h"
#include "ui/SoundManager.h"
#include "ui/Toast.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

void UIManager::SetSdkInit(std::function<void()> init) { sdkInit_ = std::move(init); }

void UIManager::Awake() {
  Singleton<UIManager>::Awake();
  // The sound manager counts the scene name only while a panel manager exists.
  SoundManager::SetPanelManagerProbe([] { return UIManager::Instance != nullptr; });
}

void UIManager::Start() {
  if (Instance != this) return;  // a duplicate on its way out
  if (sdkInit_) {
    sdkInit_();
  } else if (SDKManagers* sdk = SDKManagers::Instance()) {
    sdk->Init();
  }
  InitSubUIPanel();
}

void UIManager::InitSubUIPanel() {
  // Walks a copy, so an Init that adds or moves children cannot upset the loop.
  for (Transform* child : std::vector(transform()->children())) {
    if (LayerBase* panel = child->gameObject()->GetComponent<LayerBase>()) {
      panel->Init();
      listBasePanels.push_back(panel->handle<LayerBase>());
    }
  }
}

void UIManager::CloseAllUI() {
  for (auto& panel : std::vector(listBasePanels))
    if (LayerBase* p = panel.get(); p && p->IsOpen) p->CloseUI();
}

void UIManager::Add(Channel& channel, Callback fn, Component* owner) {
  if (!fn) return;
  Listener l;
  l.fn = std::move(fn);
  if (owner) {
    l.owner = owner->handle<Component>();
    // Tells a listener whose owner is gone from one registered without an owner; the handle is
    // empty in both cases.
    l.owned = true;
  }
  channel.push_back(std::move(l));
}

void UIManager::Run(Channel& channel) {
  // Listeners may register more listeners; they are called from the next refresh on.
  size_t n = channel.size();
  bool dropped = false;
  for (size_t i = 0; i < n; ++i) {
    if (channel[i].owned && !channel[i].owner) {
      dropped = true;
      continue;
    }
    // Runs a copy, because the callback may register a listener and the growing vector would move
    // the stored one while it runs.
    Callback fn = channel[i].fn;
    fn();
  }
  // Removal waits until the loop is over, so the indexes stay valid.
  if (dropped)
    std::erase_if(channel, [](const Listener& l) { return l.owned && !l.owner; });
}

void UIManager::RegisterGoldRefresh(Callback fn, Component* owner) { Add(m_goldChangeCallBack, std::move(fn), owner); }
void UIManager::RegisterMoneyRefresh(Callback fn, Component* owner) { Add(m_moneyChangeCallBack, std::move(fn), owner); }
void UIManager::RegisterHeadRefresh(Callback fn, Component* owner) { Add(m_headChangeCallBack, std::move(fn), owner); }
void UIManager::RegisterNickRefresh(Callback fn, Component* owner) { Add(m_nickChangeCallBack, std::move(fn), owner); }
void UIManager::RefrushGoldValue() { Run(m_goldChangeCallBack); }
void UIManager::RefrushMoneyValue() { Run(m_moneyChangeCallBack); }
void UIManager::RefrushHead() { Run(m_headChangeCallBack); }
void UIManager::RefrushNick() { Run(m_nickChangeCallBack); }

SpritePtr UIManager::GetCurrencyIcon(CurrencyType type) const { return GetCurrencyIcon(static_cast<int>(type)); }

SpritePtr UIManager::GetCurrencyIcon(int type) const {
  if (currency_icon_sprites.empty()) return nullptr;
  if (type >= 0 && type < static_cast<int>(currency_icon_sprites.size())) return currency_icon_sprites[type];
  return currency_icon_sprites.front();
}

int UIManager::LoggedInHeadIndex() {
  if (!APIManager::Instance) return 0;
  const auto& login = APIManager::Instance->PlayerData().LoginData();
  return login ? login->head_index : 0;
}

SpritePtr UIManager::GetHeadSprite(int index) const {
  if (head_sprites.empty()) return nullptr;
  if (index == -1) index = LoggedInHeadIndex();
  const int count = static_cast<int>(head_sprites.size());
  // With 5 pictures, index 7 gives 2; index -2 leaves a remainder of -2, which becomes 3.
  int i = index % count;
  if (i < 0) i += count;  // a stray negative index still names a picture
  return head_sprites[i];
}

void UIManager::LoadSceneByName(const std::string& sceneName) {
  GameLog::Log(">>>>> load scene " + sceneName);
  Engine::Get().Scenes().LoadScene(sceneName);
}

Toast* UIManager::FindToast() {
  // The handle goes empty when the toast is destroyed, and the scene is then searched again.
  if (Toast* t = toast.get()) return t;
  for (auto& obj : scene()->Objects())
    if (obj->IsAlive())
      if (Toast* t = obj->GetComponent<Toast>()) {
        toast = t->handle<Toast>();
        return t;
      }
  return nullptr;
}

void UIManager::Update() {
  // The steps run when the back key is released.
  bool held = Input::GetKey(Key::Back) || Input::GetKey(Key::Escape);
  // BackKeyDown catches a press and release that fall within one frame, for which backHeld_ is
  // never set.
  bool released = (backHeld_ || Input::BackKeyDown()) && !held;
  backHeld_ = held;
  if (released) OnBackKey();
}

void UIManager::RegisterBackHandler(std::function<bool()> fn, Component* owner) {
  if (fn && owner) backHandlers_.push_back({std::move(fn), owner->handle<Component>()});
}

void UIManager::OnBackKey() {
  std::erase_if(backHandlers_, [](const BackHandler& h) { return !h.owner; });
  // The handler registered last is asked first, and the first to return true ends the step.
  for (auto it = backHandlers_.rbegin(); it != backHandlers_.rend(); ++it) {
    auto fn = it->fn;
    if (fn()) return;
  }
  // Front to back: the panel drawn last is the one the player sees on top.
  std::vector<LayerBase*> open;
  for (auto& panel : listBasePanels)
    if (LayerBase* p = panel.get(); p && p->IsOpen && p->gameObject()->activeInHierarchy()) open.push_back(p);
  // The panels were registered as children of one object, so their sibling indexes can be
  // compared.
  std::stable_sort(open.begin(), open.end(), [](LayerBase* a, LayerBase* b) {
    return a->transform()->GetSiblingIndex() > b->transform()->GetSiblingIndex();
  });
  // Taken before the loop because a panel's step may destroy this manager; after that neither the
  // remaining panels nor AskToQuit may be touched.
  auto alive = handle<UIManager>();
  for (LayerBase* p : open) {
    GameLog::Log(">>>>> back key to " + ShortName(typeid(*p)));
    if (p->OnBackKey()) return;
    if (!alive) return;  // the panel's step left the scene
  }
  AskToQuit();
}

void UIManager::AskToQuit() {
  if (ExitConfirmUI* question = GetSubPanel<ExitConfirmUI>()) {
    question->OpenUI();
    return;
  }
  ExitPrompt();
}

void UIManager::ExitPrompt() {
  double now = Time::realtimeSinceStartup();
  // After a prompt at 10.0 s, a release at 12.5 s quits; one at 13.0 s is outside the window and
  // prompts again.
  if (now - EscTime < kExitPromptWindow) {
    GameLog::Log(">>>>> back key twice, quit");
    AppEvents::Emit("quit", {{"reason", "back_key"}});
    Engine::Get().Quit(0);
    return;
  }
  if (Toast* t = FindToast()) t->ShowMessage(kExitToastText, kExitToastSeconds);
  // Set even when no toast was found, so a second press still quits.
  EscTime = now;
}

std::string UIManager::ShortName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, so it is released with free, which accepts
  // null. bd::ExitConfirmUI comes out as ExitConfirmUI, the form GetSubPanel uses as its cache
  // key.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  auto pos = name.rfind("::");
  return pos == std::string::npos ? name : name.substr(pos + 2);
}

}  // namespace bd
