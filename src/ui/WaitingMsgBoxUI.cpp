/*
 * Runs a message box whose button calls a stored callback and then shows a loading state for a
 * fixed time. OpenUI stores the callback and clears the loading state; OnCallDelegateFun invokes
 * it, locks the button through SetLoading and schedules the unlock. Widgets that were not found
 * are skipped.
 */
#include "ui/WaitingMsgBoxUI.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace bd {

using namespace engine;

namespace {
template <class T>
void Resolve(T*& slot, Transform* root, const char* path) {
  // A slot already set is kept, so the lookup can be repeated in Awake and Init.
  if (slot) return;
  if (Transform* t = root->Find(path)) slot = t->gameObject()->GetComponent<T>();
}
}  // namespace

void WaitingMsgBoxUI::ResolveReferences() {
  Resolve(txt_title, transform(), "txt_title");
  Resolve(txt_content, transform(), "txt_content");
  Resolve(btn_continue, transform(), "btn_continue");
  Resolve(txt_btn_text, transform(), "btn_continue/txt_btn_text");
  if (!img_loading)
    if (Transform* t = transform()->Find("btn_continue/img_loading")) img_loading = t->gameObject();
}

void WaitingMsgBoxUI::Awake() {
  ResolveReferences();
  SetLoading(false);
}

void WaitingMsgBoxUI::Init() {
  ResolveReferences();
  // Reapplies the current state, since widgets found only now missed the SetLoading call in Awake.
  SetLoading(loading_);
  LayerBase::Init();
}

void WaitingMsgBoxUI::OpenUI(const std::string& content, const std::string& title, std::function<void()> cb) {
  if (txt_content) txt_content->SetText(content);
  if (txt_title) txt_title->SetText(title);
  callback = std::move(cb);
  SetLoading(false);
  LayerBase::OpenUI();
}

void WaitingMsgBoxUI::SetLoading(bool bLoading) {
  loading_ = bLoading;
  if (img_loading) img_loading->SetActive(bLoading);
  if (txt_btn_text) txt_btn_text->gameObject()->SetActive(!bLoading);
  if (btn_continue) btn_continue->SetInteractable(!bLoading);
}

void WaitingMsgBoxUI::OnCallDelegateFun() {
  // The copy keeps the running function alive if it calls OpenUI, which replaces callback.
  auto cb = callback;
  if (cb) cb();
  SetLoading(true);
  // A later press raises the number, so an earlier timer cannot end the newer wait: timer 1 does
  // nothing once the counter is 2.
  const int generation = ++loadingGeneration_;
  auto self = handle<WaitingMsgBoxUI>();
  Engine::Get().Tasks().After(
      gameObject()->handle(), kLoadingSeconds,
      [self, generation] {
        if (WaitingMsgBoxUI* p = self.get(); p && p->loadingGeneration_ == generation) p->SetLoading(false);
      },
      /*realTime=*/true);
}

}  // namespace bd
