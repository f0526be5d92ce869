#pragma once
#include <functional>
#include <string>

#include "ui/LayerBase.h"

namespace bd {

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

// A message box with one "continue" button that shows a loading state once pressed (the lobby
// asks for the device location with it before a money action).
class WaitingMsgBoxUI : public LayerBase {
 public:
  // How long the button stays busy after a press, in real seconds.
  static constexpr float kLoadingSeconds = 15.0f;

  // Designer-set; found by child path when left empty.
  engine::Text* txt_title = nullptr;
  engine::Text* txt_content = nullptr;
  engine::Button* btn_continue = nullptr;
  engine::Text* txt_btn_text = nullptr;
  engine::GameObject* img_loading = nullptr;

  std::function<void()> callback;

  void Awake() override;
  // Also fills references that were still missing at creation (children added after the panel).
  void Init() override;

  using LayerBase::OpenUI;
  // Sets both texts, stores the callback, leaves the loading state, opens.
  void OpenUI(const std::string& content, const std::string& title, std::function<void()> cb);
  // Loading shows the loading picture, hides the label and makes the button not clickable.
  void SetLoading(bool bLoading);
  bool IsLoading() const { return loading_; }
  // The continue button's action.
  void OnCallDelegateFun();

 private:
  void ResolveReferences();
  bool loading_ = false;
  // Each press starts its own 15 s; only the latest one ends the loading state.
  int loadingGeneration_ = 0;
};

}  // namespace bd
