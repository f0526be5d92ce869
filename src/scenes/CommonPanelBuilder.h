#pragma once
#include <string>

namespace bd {

namespace engine {
class Canvas;
class Scene;
class Transform;
}  // namespace engine

class ConnectionLostUI;
class ExitConfirmUI;
class MessageBoxUI;
class Toast;
class UIManager;
class WaitingMsgBoxUI;
class WaitingUI;

// The recipes of the UI every scene with panels shares: the canvas with its background and the
// panel manager, the generic panels and the toast.
class CommonPanelBuilder {
 public:
  struct UIRoot {
    engine::Canvas* canvas = nullptr;
    engine::Transform* canvasTransform = nullptr;
    UIManager* manager = nullptr;
    // Where panels go: their LayerBase must sit on a direct child of this object.
    engine::Transform* panels = nullptr;
  };

  // Canvas "Canvas" with the navy background and the panel manager object "UIManager" (head
  // and currency pictures set). Not persistent: every scene has its own manager.
  static UIRoot NewUIRoot(engine::Scene& scene);

  static MessageBoxUI* MessageBox(engine::Transform* panels);
  static WaitingUI* Waiting(engine::Transform* panels);
  static WaitingMsgBoxUI* WaitingMsgBox(engine::Transform* panels);
  static ConnectionLostUI* ConnectionLost(engine::Transform* panels);
  // The back key's question when nothing is left to close: quit or stay.
  static ExitConfirmUI* ExitConfirm(engine::Transform* panels);
  // The generic panels in their drawing order, the quit question last.
  static void GenericPanels(engine::Transform* panels);
  // The toast bubble over everything else of the canvas.
  static Toast* ToastBubble(engine::Transform* canvas);

  // A ring spinner picture (a three-quarter arc) that turns endlessly.
  static void Spinner(engine::Transform* parent, const std::string& name, float size);
};

}  // namespace bd
