/*
 * The shared UI is assembled in code. NewUIRoot makes the canvas and the manager object, and the
 * panel builders then hang their dialogs under the transform it returns as panels, while the toast
 * takes a transform of its own choosing. Each dialog follows the same path: create the panel, add
 * backdrop, box and texts, then wire its buttons to the panel's own methods. Button callbacks hold
 * a handle to the panel and look it up at click time, so a click does nothing once the handle
 * gives null.
 */
#include "scenes/CommonPanelBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/PictureKit.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "ui/ConnectionLostUI.h"
#include "ui/ExitConfirmUI.h"
#include "ui/MessageBoxUI.h"
#include "ui/Toast.h"
#include "ui/UIManager.h"
#include "ui/PanelKit.h"
#include "ui/WaitingMsgBoxUI.h"
#include "ui/WaitingUI.h"
#include "wallet/ScreenKit.h"

namespace bd {

using namespace engine;

namespace {
// Shared by the standard dialogs, whose child positions are chosen to fit this box; a change in
// size means checking those offsets too.
constexpr Vec2 kDialogSize{880, 640};
constexpr Vec2 kDialogButton{560, PanelKit::Style::kButtonHeight};
}  // namespace

CommonPanelBuilder::UIRoot CommonPanelBuilder::NewUIRoot(Scene& scene) {
  UIRoot root;
  root.canvas = UIFactory::CreateCanvas(scene);
  root.canvasTransform = root.canvas->transform();
  PanelKit::Background(root.canvasTransform, "bg");
  // The manager gets an object of its own under the canvas, and that object doubles as the parent
  // of the panels.
  GameObject* managerObj = PanelKit::NewStretched(root.canvasTransform, "UIManager");
  root.manager = managerObj->AddComponent<UIManager>([](UIManager& m) {
    // The manager is built anew with each root, so it is marked as not persistent.
    m._IsPersistent = false;
    // Sprites are appended in avatar order, so an avatar index can be used directly as the
    // position in head_sprites.
    for (int i = 0; i < PictureKit::AvatarCount(); ++i) m.head_sprites.push_back(PictureKit::Avatar(i));
    // Position matters: the coin is at index 0 and the dollar at index 1.
    m.currency_icon_sprites = {PictureKit::IconSprite(PictureKit::Icon::Coin),
                               PictureKit::IconSprite(PictureKit::Icon::Dollar)};
  });
  root.panels = managerObj->transform();
  return root;
}

// Draws an open ring and turns it without end; the waiting panel uses it at 160 and the CONTINUE
// button at 80.
void CommonPanelBuilder::Spinner(Transform* parent, const std::string& name, float size) {
  GameObject* obj = PanelKit::NewCentered(parent, name, {0, 0}, {size, size});
  obj->AddComponent<Image>([](Image& img) {
    img.SetSprite(PictureKit::Ring(128, 14));
    img.SetColor(PanelKit::Style::kPrimary);
    img.SetType(Image::Type::Filled);
    img.SetFillMethod(Image::FillMethod::Radial360);
    // Three quarters of 360 degrees leaves a 270 degree arc. A closed ring of one colour would
    // look still while it turns.
    img.SetFillAmount(0.75f);
    // The ring is decoration and sits on top of a button in WaitingMsgBox, so it is kept out of
    // pointer hits.
    img.SetRaycastTarget(false);
  });
  // One full turn takes 1.2 seconds. Since -360 degrees ends where it began, the restart shows no
  // jump, and linear easing keeps the speed even across it; -1 repeats for ever.
  Tweens::RotateZ(obj->transform(), -360.0f, 1.2f)->SetEase(Ease::Linear).SetLoops(-1, LoopType::Restart);
}

MessageBoxUI* CommonPanelBuilder::MessageBox(Transform* panels) {
  auto* panel = PanelKit::NewPanel<MessageBoxUI>(panels, "MessageBoxUI", LayerType::mutipleTop, CloseType::moveToRight);
  Transform* t = panel->transform();
  PanelKit::Backdrop(t);
  PanelKit::Panel(t, "bg", {0, 0}, kDialogSize);
  // Title and content start blank, since this one dialog serves for differing messages.
  PanelKit::Title(t, "txt_title", "", {0, 220}, {800, 80});
  Text* content = PanelKit::Label(t, "txt_content", "", {0, 40}, {780, 260}, PanelKit::Style::kTitleSmall, true,
                                 PanelKit::Style::kText);
  content->SetLineSpacing(1.15f);
  Button* ok = PanelKit::PrimaryButton(t, "btn_confirm", "OK", {0, -210}, kDialogButton);
  // The callback keeps a handle and not the raw panel pointer, which could dangle if the button's
  // callback ran after the panel was gone.
  auto self = panel->handle<MessageBoxUI>();
  PanelKit::OnClick(ok, [self] {
    if (MessageBoxUI* p = self.get()) p->CloseUI();
  });
  return panel;
}

// This panel has no button, so the player cannot dismiss it from here; closing it is left to other
// code.
WaitingUI* CommonPanelBuilder::Waiting(Transform* panels) {
  auto* panel = PanelKit::NewPanel<WaitingUI>(panels, "WaitingUI", LayerType::mutipleTop, CloseType::normal);
  Transform* t = panel->transform();
  PanelKit::Backdrop(t);
  Image* box = PanelKit::Panel(t, "bg", {0, 0}, {420, 420});
  // The spinner is a child of the box and not of the panel, so it follows the box if that is
  // moved.
  Spinner(box->transform(), "img_loading", 160);
  return panel;
}

// Laid out like MessageBox, but the button carries a spinner and its click goes to
// OnCallDelegateFun, not straight to CloseUI.
WaitingMsgBoxUI* CommonPanelBuilder::WaitingMsgBox(Transform* panels) {
  auto* panel =
      PanelKit::NewPanel<WaitingMsgBoxUI>(panels, "WaitingMsgBoxUI", LayerType::mutipleTop, CloseType::moveToRight);
  Transform* t = panel->transform();
  PanelKit::Backdrop(t);
  PanelKit::Panel(t, "bg", {0, 0}, kDialogSize);
  PanelKit::Title(t, "txt_title", "", {0, 220}, {800, 80});
  // Body sets its own colour, so the text colour is replaced afterwards to match the message box.
  PanelKit::Body(t, "txt_content", "", {0, 40}, {780, 260})->SetColor(PanelKit::Style::kText);
  Button* go = PanelKit::PrimaryButton(t, "btn_continue", "CONTINUE", {0, -210}, kDialogButton);
  Spinner(go->transform(), "img_loading", 80);
  auto self = panel->handle<WaitingMsgBoxUI>();
  PanelKit::OnClick(go, [self] {
    if (WaitingMsgBoxUI* p = self.get()) p->OnCallDelegateFun();
  });
  return panel;
}

ConnectionLostUI* CommonPanelBuilder::ConnectionLost(Transform* panels) {
  auto* panel =
      PanelKit::NewPanel<ConnectionLostUI>(panels, "ConnectionLostUI", LayerType::mutipleTop, CloseType::normal);
  Transform* t = panel->transform();
  PanelKit::Backdrop(t);
  // The box is 720 high, not 640, to make room for the icon: centred at 230 and 128 high, it
  // reaches up to 294, well inside the half height of 360.
  PanelKit::Panel(t, "bg", {0, 0}, {kDialogSize.x, 720});
  GameObject* icon = PanelKit::NewCentered(t, "img_icon", {0, 230}, {128, 128});
  icon->AddComponent<Image>([](Image& img) {
    img.SetSprite(PictureKit::IconSprite(PictureKit::Icon::Close));
    img.SetColor(PanelKit::Style::kHeart);
    img.SetRaycastTarget(false);
  });
  PanelKit::Title(t, "txt_title", "Connection lost", {0, 110}, {800, 80});
  PanelKit::Body(t, "txt_content", "The game server cannot be reached right now. Check your network and try again.",
                {0, -20}, {760, 160});
  Button* retry = PanelKit::PrimaryButton(t, "btn_confirm", "RETRY", {0, -230}, kDialogButton);
  auto self = panel->handle<ConnectionLostUI>();
  PanelKit::OnClick(retry, [self] {
    if (ConnectionLostUI* p = self.get()) p->OnConfirmBtn();
  });
  return panel;
}

// Builds one set of the shared dialogs under the given parent. Nothing here looks for an earlier
// set, so call it once per root. The toast is not included and needs its own call.
void CommonPanelBuilder::GenericPanels(Transform* panels) {
  Waiting(panels);
  WaitingMsgBox(panels);
  MessageBox(panels);
  ConnectionLost(panels);
  ExitConfirm(panels);
}

ExitConfirmUI* CommonPanelBuilder::ExitConfirm(Transform* panels) {
  auto* panel = PanelKit::NewPanel<ExitConfirmUI>(panels, "ExitConfirmUI", LayerType::mutipleTop, CloseType::normal);
  Transform* t = panel->transform();
  PanelKit::Backdrop(t);
  PanelKit::Panel(t, "bg", {0, 0}, kDialogSize);
  PanelKit::Title(t, "txt_title", "Leave Bladeduel?", {0, 200}, {800, 80});
  PanelKit::Body(t, "txt_content", "A match you have begun still counts when you come back.", {0, 60}, {760, 120});
  // Two buttons share the row, so each is 360 wide, not 560. Centred at -200 and 200 they cover
  // -380 to -20 and 20 to 380, which leaves a gap of 40 and stays within the box's half width of
  // 440.
  constexpr Vec2 kHalfButton{360, PanelKit::Style::kButtonHeight};
  Button* quit = ScreenKit::SecondaryButton(t, "btn_quit", "QUIT", {-200, -190}, kHalfButton);
  Button* stay = PanelKit::PrimaryButton(t, "btn_stay", "STAY", {200, -190}, kHalfButton);
  // One handle serves both buttons; each callback copies it and checks it separately, so neither
  // relies on the other having run.
  auto self = panel->handle<ExitConfirmUI>();
  PanelKit::OnClick(quit, [self] {
    if (ExitConfirmUI* p = self.get()) p->OnQuit();
  });
  PanelKit::OnClick(stay, [self] {
    if (ExitConfirmUI* p = self.get()) p->OnStay();
  });
  return panel;
}

// The root is a fixed 1000 by 120 area below the centre, and the visible bubble is a smaller child
// that starts at 420 wide.
Toast* CommonPanelBuilder::ToastBubble(Transform* canvas) {
  GameObject* root = PanelKit::NewCentered(canvas, "Toast", {0, -620}, {1000, 120});
  GameObject* bg = PanelKit::NewCentered(root->transform(), "bg", {0, 0}, {420, 100});
  bg->AddComponent<Image>([](Image& img) {
    img.SetSprite(PictureKit::RoundedRect(PanelKit::Style::kPanelRadius));
    // Sliced drawing keeps the rounded corners in shape when the bubble's width differs from the
    // sprite's.
    img.SetType(Image::Type::Sliced);
    img.SetColor(Color(0.05f, 0.06f, 0.12f, 0.9f));
    img.SetRaycastTarget(false);
  });
  Text* txt = PanelKit::Label(bg->transform(), "txt", "", {0, 0}, {960, 100}, PanelKit::Style::kBody, false,
                             PanelKit::Style::kText);
  // Wrapping is off so the message stays on one line; its area is 960 wide, more than the bubble's
  // starting width.
  txt->SetWrap(false);
  // The component is added last, when bg and txt already exist beneath the root, so it never sits
  // on a half-built bubble.
  return root->AddComponent<Toast>();
}

}  // namespace bd
