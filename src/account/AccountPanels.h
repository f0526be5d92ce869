#pragma once

namespace bd {

namespace engine {
class Transform;
}

class AccountUI;
class InputUserInfo;
class LobbyMenuUI;
class SettingUI;

// The account screens' recipes for the home scene: the log-in and e-mail panel, the new
// player's profile, the side menu and the settings view. `panels` is the panel manager's object.
class AccountPanels {
 public:
  static void Build(engine::Transform* panels);
  static AccountUI* Account(engine::Transform* panels);
  static InputUserInfo* Profile(engine::Transform* panels);
  static LobbyMenuUI* Menu(engine::Transform* panels);
  // Not a panel: an object with the view, its content hidden until shown.
  static SettingUI* Settings(engine::Transform* panels);
};

}  // namespace bd
