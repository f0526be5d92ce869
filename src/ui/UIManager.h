#pragma once
#include <functional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/render/Sprite.h"
#include "ui/CurrencyType.h"
#include "ui/LayerBase.h"
#include "ui/Singleton.h"

namespace bd {

class Toast;

// The panel manager of a scene: registers the panels that are direct children of its object,
// hands them out by class, closes them all, relays the four value-changed channels (gold,
// money, head picture, nickname), provides the head and currency pictures and handles the
// device's back key: it closes the frontmost open panel first, and with none left asks whether
// to quit (a scene without the question shows a toast and quits on a second press within 3 s).
class UIManager : public Singleton<UIManager> {
 public:
  using Callback = std::function<void()>;

  static constexpr float kExitPromptWindow = 3.0f;
  static constexpr float kExitToastSeconds = 2.0f;
  static inline const std::string kExitToastText{"Press again to exit game"};

  // Time (seconds since app start) of the last back-key release that showed the exit prompt.
  double EscTime = 0;
  // Designer-set pictures.
  std::vector<engine::SpritePtr> head_sprites;
  std::vector<engine::SpritePtr> currency_icon_sprites;
  // The toast the back key shows; found in the scene when left unset.
  engine::Handle<Toast> toast;

  std::vector<engine::Handle<LayerBase>> listBasePanels;
  std::unordered_map<std::string, engine::Handle<LayerBase>> dicSubPanels;

  void Awake() override;
  void Start() override;
  void Update() override;

  // Registers every direct child of this object that carries a panel, in child order.
  void InitSubUIPanel();

  // The registered panel of class T (or derived from it); null when there is none.
  template <class T>
  T* GetSubPanel();

  void CloseAllUI();

  // Something on screen that is not a panel (the settings view) and takes the back key before
  // the panels while it returns true. Dropped once its owner is gone.
  void RegisterBackHandler(std::function<bool()> fn, engine::Component* owner);
  // What the back key does: the overlays, then the open panels from the front; with nothing
  // left to close, the quit question.
  void OnBackKey();
  void AskToQuit();

  // Listeners are called in registration order and never removed. A listener given an owner is
  // skipped (and dropped) once that component is gone, so a panel of an unloaded scene is never
  // called back.
  void RegisterGoldRefresh(Callback fn, engine::Component* owner = nullptr);
  void RegisterMoneyRefresh(Callback fn, engine::Component* owner = nullptr);
  void RegisterHeadRefresh(Callback fn, engine::Component* owner = nullptr);
  void RegisterNickRefresh(Callback fn, engine::Component* owner = nullptr);
  void RefrushGoldValue();
  void RefrushMoneyValue();
  void RefrushHead();
  void RefrushNick();

  // currency_icon_sprites[type], the first icon for any other type; null without icons.
  engine::SpritePtr GetCurrencyIcon(CurrencyType type) const;
  engine::SpritePtr GetCurrencyIcon(int type) const;
  // head_sprites[index modulo count]; -1 stands for the logged-in player's head. Null without
  // pictures.
  engine::SpritePtr GetHeadSprite(int index) const;

  void LoadSceneByName(const std::string& sceneName);

  // What starting the SDK layer means: SDKManagers::Init by default. Tests replace it; an empty
  // function restores the default.
  static void SetSdkInit(std::function<void()> init);
  // The head index of the logged-in player (0 before a login).
  static int LoggedInHeadIndex();

  // One value-changed channel: its listeners in registration order.
  struct Listener {
    Callback fn;
    engine::Handle<engine::Component> owner;
    bool owned = false;
  };
  using Channel = std::vector<Listener>;
  Channel m_goldChangeCallBack, m_moneyChangeCallBack, m_headChangeCallBack, m_nickChangeCallBack;

 private:
  static void Add(Channel& channel, Callback fn, engine::Component* owner);
  static void Run(Channel& channel);
  static std::string ShortName(const std::type_info& type);

  void ExitPrompt();
  Toast* FindToast();
  struct BackHandler {
    std::function<bool()> fn;
    engine::Handle<engine::Component> owner;
  };
  std::vector<BackHandler> backHandlers_;

  bool backHeld_ = false;
  static inline std::function<void()> sdkInit_;
};

template <class T>
T* UIManager::GetSubPanel() {
  const std::string name = ShortName(typeid(T));
  if (auto it = dicSubPanels.find(name); it != dicSubPanels.end()) {
    if (T* cached = dynamic_cast<T*>(it->second.get())) return cached;
    dicSubPanels.erase(it);
  }
  for (auto& panel : listBasePanels) {
    if (T* found = dynamic_cast<T*>(panel.get())) {
      dicSubPanels[name] = panel;
      return found;
    }
  }
  return nullptr;
}

}  // namespace bd
