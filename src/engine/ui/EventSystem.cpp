/*
 * Turns the mouse state of a frame into UI events. PreUpdate brings the layout up to date, then
 * Process handles press, move, release, wheel and keyboard in that order. Press picks the objects
 * that Move and Release go on talking to, and Release forgets them. Those objects and the
 * selection are held as handles and looked up again after callbacks, since a handler may destroy
 * them.
 */
#include "engine/ui/EventSystem.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasTraversal.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/IBeginDragHandler.h"
#include "engine/ui/IDragHandler.h"
#include "engine/ui/IEndDragHandler.h"
#include "engine/ui/IInitializePotentialDragHandler.h"
#include "engine/ui/IPointerClickHandler.h"
#include "engine/ui/IPointerDownHandler.h"
#include "engine/ui/IPointerUpHandler.h"
#include "engine/ui/IScrollHandler.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"

namespace bd::engine {

namespace {

EventSystem* g_current = nullptr;

// The handler of type I on the object itself, else the nearest ancestor that has one.
template <class I>
std::pair<GameObject*, I*> FindHandler(GameObject* start) {
  for (Transform* t = start ? start->transform() : nullptr; t; t = t->parent())
    for (auto& c : t->gameObject()->components())
      if (c->isActiveAndEnabled())
        if (auto* h = dynamic_cast<I*>(c.get())) return {t->gameObject(), h};
  return {nullptr, nullptr};
}

// The handler of type I on exactly this object.
template <class I>
I* HandlerOn(GameObject* o) {
  if (!o) return nullptr;
  for (auto& c : o->components())
    if (c->isActiveAndEnabled())
      if (auto* h = dynamic_cast<I*>(c.get())) return h;
  return nullptr;
}

}  // namespace

EventSystem::EventSystem() {
  // The first system built stays current until it is destroyed; one built meanwhile does not take
  // over, even then.
  if (!g_current) g_current = this;
}

EventSystem::~EventSystem() {
  if (g_current == this) g_current = nullptr;
}

EventSystem* EventSystem::current() { return g_current; }

// Walks the draw list backwards, so the topmost hit comes first and RaycastTop can take the front.
// Refreshing the layout beforehand makes the hits agree with changes made earlier in the frame.
std::vector<EventSystem::RaycastResult> EventSystem::RaycastAll(Vec2 screen) const {
  Canvas::UpdateCanvases();
  CanvasTraversal::Frame f;
  CanvasTraversal::Collect(f);
  // Clips are in screen pixels with y down, while HitTest takes world coordinates with y up, so
  // both forms of the point are needed.
  Vec2 world = Canvas::ScreenToWorld(screen);
  std::vector<RaycastResult> out;
  for (auto it = f.entries.rbegin(); it != f.entries.rend(); ++it) {
    Graphic* g = it->graphic;
    if (!g || !g->raycastTarget() || !it->blocksRaycasts || it->alpha <= 0) continue;
    if (it->clip >= 0 && !f.clips[static_cast<size_t>(it->clip)].Contains(screen)) continue;
    if (!g->HitTest(world)) continue;
    out.push_back({g->gameObject(), g});
  }
  return out;
}

GameObject* EventSystem::RaycastTop(Vec2 screen) const {
  auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

bool EventSystem::IsPointerOverGameObject() const {
  Vec2 pos = Input::mousePosition();
  // Repeated questions in a frame cost one ray cast as long as the pointer stays put. UI that
  // appears later in that frame is therefore noticed on the next one.
  if (overFrame_ != Time::frameCount() || !(overPosition_ == pos)) {
    overFrame_ = Time::frameCount();
    overPosition_ = pos;
    over_ = RaycastTop(pos) != nullptr;
  }
  return over_;
}

void EventSystem::SetSelectedGameObject(GameObject* obj) {
  GameObject* old = selected_.get();
  if (old == obj) return;
  // Stored before the callbacks run, so a handler that asks for the selection already gets the new
  // one.
  selected_ = obj ? obj->handle() : Handle<GameObject>();
  if (old)
    for (auto* s : old->GetComponents<Selectable>()) s->OnDeselect();
  // OnDeselect may itself have changed the selection or destroyed obj; OnSelect is sent only if
  // obj is still the selected object.
  if (obj && selected_.get() == obj)
    for (auto* s : obj->GetComponents<Selectable>()) s->OnSelect();
}

// Leaves hit unset; callers that did a ray cast fill it in.
PointerEventData EventSystem::EventAt(Vec2 pos) const {
  PointerEventData e;
  e.position = pos;
  e.pressPosition = pressPosition_;
  e.pointerPress = pressObject_.get();
  e.dragging = dragging_;
  return e;
}

void EventSystem::Press(Vec2 pos) {
  GameObject* hit = RaycastTop(pos);
  pressActive_ = true;
  dragging_ = false;
  eligibleForClick_ = true;
  pressPosition_ = lastPosition_ = pos;
  auto [downObj, down] = FindHandler<IPointerDownHandler>(hit);
  // The nearest down handler is preferred, and a click handler is the fallback. Release clicks
  // only when this same object is the click handler, so pressing a child with its own down handler
  // does not click a clickable parent.
  GameObject* pressObj = downObj ? downObj : FindHandler<IPointerClickHandler>(hit).first;
  pressObject_ = pressObj ? pressObj->handle() : Handle<GameObject>();
  GameObject* dragObj = FindHandler<IDragHandler>(hit).first;
  dragObject_ = dragObj ? dragObj->handle() : Handle<GameObject>();
  // A press on anything but the selected object ends its selection (a field's edit).
  if (selected_.get() && selected_.get() != pressObj) SetSelectedGameObject(nullptr);
  PointerEventData e = EventAt(pos);
  e.hit = hit;
  if (auto* init = HandlerOn<IInitializePotentialDragHandler>(dragObj)) init->OnInitializePotentialDrag(e);
  if (down) down->OnPointerDown(e);
}

// With a threshold of 10, a press at x 100 followed by a move to 104 sends nothing. A further move
// to 112 begins the drag, and its first OnDrag reports 12, the whole way from the press, not the
// last 8. An object that takes both press and drag keeps its press and can still be clicked on
// release.
void EventSystem::Move(Vec2 pos) {
  Vec2 delta = pos - lastPosition_;
  GameObject* dragObj = dragObject_.get();
  if (!dragging_ && dragObj && (pos - pressPosition_).Length() >= dragThreshold_) {
    dragging_ = true;
    PointerEventData e = EventAt(pos);
    if (auto* b = HandlerOn<IBeginDragHandler>(dragObj)) b->OnBeginDrag(e);
    // The drag takes over: the pressed object is released without a click.
    if (GameObject* p = pressObject_.get(); p != dragObj) {
      if (auto* up = HandlerOn<IPointerUpHandler>(p)) up->OnPointerUp(e);
      eligibleForClick_ = false;
      pressObject_.reset();
    }
    delta = pos - pressPosition_;  // the movement inside the threshold is not lost
  }
  // The handle is read again because OnBeginDrag may have destroyed the object.
  if (dragging_ && (delta.x != 0 || delta.y != 0))
    if (GameObject* d = dragObject_.get())
      if (auto* h = HandlerOn<IDragHandler>(d)) {
        PointerEventData e = EventAt(pos);
        e.delta = delta;
        h->OnDrag(e);
      }
  lastPosition_ = pos;
}

// Handlers are told in the order up, click, end of drag. The event is built first and the press
// state cleared last, so all three see the same pressed object and dragging flag.
void EventSystem::Release(Vec2 pos) {
  PointerEventData e = EventAt(pos);
  GameObject* pressed = pressObject_.get();
  if (pressed)
    if (auto* up = HandlerOn<IPointerUpHandler>(pressed)) up->OnPointerUp(e);
  GameObject* hit = RaycastTop(pos);
  e.hit = hit;
  auto [clickObj, click] = FindHandler<IPointerClickHandler>(hit);
  pressed = pressObject_.get();  // the up handler may have destroyed it
  // A click needs the pointer to come up over the same handler object it went down on; sliding off
  // a button before letting go cancels it.
  if (eligibleForClick_ && click && clickObj == pressed) {
    lastClicked_ = clickObj;
    click->OnPointerClick(e);
  }
  if (dragging_)
    if (GameObject* d = dragObject_.get())
      if (auto* h = HandlerOn<IEndDragHandler>(d)) h->OnEndDrag(e);
  pressActive_ = dragging_ = eligibleForClick_ = false;
  pressObject_.reset();
  dragObject_.reset();
}

// The search climbs from the hit object, so the wheel over an item reaches the nearest scroll
// handler around it.
void EventSystem::Scroll(Vec2 pos, float steps) {
  GameObject* hit = RaycastTop(pos);
  if (auto [obj, h] = FindHandler<IScrollHandler>(hit); h) {
    PointerEventData e = EventAt(pos);
    e.hit = hit;
    e.scrollDelta = steps;
    h->OnScroll(e);
  }
}

// Press and release fall on one point with no Move between them, so no drag can begin. Returns
// null when nothing was clicked.
GameObject* EventSystem::ClickAt(Vec2 screen) {
  lastClicked_ = nullptr;
  Press(screen);
  Release(screen);
  return lastClicked_;
}

// Press comes first and resets lastPosition_, so the jump from an earlier pointer position is not
// taken for a drag. Move comes before Release so that the last stretch of a drag is delivered. A
// press and release within one frame still make a full tap.
void EventSystem::Process() {
  Vec2 pos = Input::mousePosition();
  if (Input::GetMouseButtonDown()) Press(pos);
  if (pressActive_ && !(pos == lastPosition_)) Move(pos);
  if (Input::GetMouseButtonUp() && pressActive_) Release(pos);
  if (Input::wheelDelta() != 0) Scroll(pos, Input::wheelDelta());
  // Read after the pointer events, so a press that has just ended a field's selection also keeps
  // this frame's keys from it.
  if (GameObject* sel = selected_.get())
    if (auto* field = sel->GetComponent<InputField>(); field && field->isFocused()) field->ProcessKeyboard();
}

void EventSystem::PreUpdate(Scene&) {
  // Called once per live scene; the UI of all scenes is handled together.
  if (processedFrame_ == Time::frameCount()) return;
  processedFrame_ = Time::frameCount();
  // Layout first: what the components see this frame (and what taps hit) is up to date.
  Canvas::UpdateCanvases();
  Process();
}

}  // namespace bd::engine
