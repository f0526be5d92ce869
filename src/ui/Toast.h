#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/task/Task.h"

namespace bd {

namespace engine {
class Text;
class RectTransform;
class CanvasGroup;
}  // namespace engine

// The text bubble of the panel manager's scene. Its children are the bubble; they are hidden
// until a message shows. The "show" flag fades the bubble in and out.
class Toast : public engine::Component {
 public:
  static constexpr float kBackgroundPadding = 30.0f;
  static constexpr float kHideSeconds = 1.0f;
  static constexpr float kFadeSeconds = 0.25f;

  // Designer-set; found by child path "bg" and "bg/txt" when left empty.
  engine::RectTransform* background = nullptr;
  engine::Text* text = nullptr;

  void Awake() override;

  // Ignored while a message is showing. Shows `msg` for `time` seconds, then hides in 1 s.
  void ShowMessage(const std::string& msg, float time);

  bool IsShowing() const { return showing_; }
  bool showFlag() const { return show_; }

 private:
  void SetShowFlag(bool on);
  void SetChildrenActive(bool on);
  engine::Task FitBackgroundNextFrame();

  engine::CanvasGroup* group_ = nullptr;
  bool showing_ = false;
  bool show_ = false;
};

}  // namespace bd
