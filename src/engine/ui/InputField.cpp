/*
 * Keeps the text, caret and focus of an entry field and pushes them to its two labels. Typed
 * characters and text set by code both pass through Validate one code point at a time, so the same
 * content rules apply to each. The caret counts code points and is turned into a byte offset only
 * when the string is edited. A press selects the field through the event system when there is one,
 * and the select and deselect callbacks then start and end the edit. UpdateLabel copies the state
 * to the labels after changes and again every LateUpdate.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Utf8.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bd::engine {

namespace {

constexpr float kBlinkPeriod = 1.06f;

bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The code point before byte offset `end`, 0 when there is none.
uint32_t CodePointBefore(const std::string& s, size_t index) {
  if (index == 0) return 0;
  // The index counts code points, so the previous character is found first and then converted to a
  // byte offset.
  size_t off = Utf8::OffsetOf(s, index - 1);
  return Utf8::Decode(s, off);
}

Text* MakeLabel(GameObject* parent, const std::string& name, Color color) {
  GameObject* o = parent->scene()->CreateObject(name, parent->transform());
  o->AddComponent<RectTransform>([](RectTransform& rt) { rt.SetStretch({24, 24, 8, 8}); });
  return o->AddComponent<Text>([&](Text& t) {
    t.SetColor(color);
    t.SetFontSize(36);
    t.SetAlignment(TextAnchor::MiddleLeft);
    t.SetWrap(false);
    // The label covers the field, so it must not take the press meant for the field behind it.
    t.SetRaycastTarget(false);
  });
}

}  // namespace

void InputField::SetCharacterLimit(int n) {
  characterLimit_ = std::max(0, n);
  if (characterLimit_ > 0 && Utf8::Length(text_) > static_cast<size_t>(characterLimit_))
    SetTextInternal(std::string_view(text_).substr(0, Utf8::OffsetOf(text_, characterLimit_)), true);
}

void InputField::SetTextComponent(Text* t) {
  textComponent_ = t ? t->handle<Text>() : Handle<Text>();
  UpdateLabel();
}

void InputField::SetPlaceholder(Text* t) {
  placeholder_ = t ? t->handle<Text>() : Handle<Text>();
  UpdateLabel();
}

void InputField::SetCaretPosition(int p) {
  caret_ = std::clamp(p, 0, static_cast<int>(Utf8::Length(text_)));
  blinkStart_ = Time::unscaledTime();
  UpdateLabel();
}

std::string InputField::displayText() const {
  // One star per code point, not per byte, keeps the caret index valid for the shown text.
  if (contentType_ == ContentType::Password) return std::string(Utf8::Length(text_), '*');
  return text_;
}

uint32_t InputField::Validate(uint32_t cp, size_t index, const std::string& current) const {
  // Control characters are refused for every content type, so line breaks and tabs in pasted or
  // assigned text are dropped.
  if (cp < 0x20 || cp == 0x7F) return 0;
  // A minus is accepted only at the very front, and not when the text already starts with one.
  bool leadingMinus = cp == '-' && index == 0 && (current.empty() || current[0] != '-');
  switch (contentType_) {
    case ContentType::Standard:
    case ContentType::Password: return cp;
    case ContentType::IntegerNumber: return IsDigit(cp) || leadingMinus ? cp : 0;
    case ContentType::DecimalNumber:
      if (IsDigit(cp) || leadingMinus) return cp;
      return cp == '.' && current.find('.') == std::string::npos ? cp : 0;
    case ContentType::Alphanumeric: return IsDigit(cp) || IsAsciiLetter(cp) ? cp : 0;
    case ContentType::EmailAddress: {
      if (IsDigit(cp) || IsAsciiLetter(cp)) return cp;
      if (cp == '@') return current.find('@') == std::string::npos ? cp : 0;
      // Refuses a dot typed straight after another dot; only the character before the insertion
      // point is looked at.
      if (cp == '.') return CodePointBefore(current, index) != '.' ? cp : 0;
      static constexpr std::string_view kAllowed = "!#$%&'*+-/=?^_`{|}~";
      return cp < 0x80 && kAllowed.find(static_cast<char>(cp)) != std::string_view::npos ? cp : 0;
    }
  }
  return 0;
}

void InputField::SetTextInternal(std::string_view t, bool notify) {
  std::string out;
  size_t count = 0;
  for (size_t i = 0; i < t.size();) {
    uint32_t cp = Utf8::Decode(t, i);
    if (characterLimit_ > 0 && count >= static_cast<size_t>(characterLimit_)) break;
    // Each character is judged against what has been kept so far, and dropped ones do not count
    // towards the limit. As an integer, "1-2a" becomes "12".
    if (uint32_t v = Validate(cp, count, out)) {
      Utf8::Append(out, v);
      ++count;
    }
  }
  // Setting text that filters down to the current value raises no event, which also ends the loop
  // when a listener writes the same text back.
  if (out == text_) return;
  text_ = std::move(out);
  caret_ = std::min(caret_, static_cast<int>(count));
  // During an edit the caret jumps to the end of the new text; otherwise it is only pulled back
  // within the new length.
  if (focused_) caret_ = static_cast<int>(count);
  if (notify) onValueChanged.Invoke(text_);
  UpdateLabel();
}

void InputField::Changed() {
  blinkStart_ = Time::unscaledTime();
  onValueChanged.Invoke(text_);
  UpdateLabel();
}

void InputField::Insert(std::string_view typed) {
  if (readOnly_) return;
  bool changed = false;
  size_t length = Utf8::Length(text_);
  for (size_t i = 0; i < typed.size();) {
    uint32_t cp = Utf8::Decode(typed, i);
    if (characterLimit_ > 0 && length >= static_cast<size_t>(characterLimit_)) break;
    // Checked against text_ as it grows, so a second '.' in the same typed batch is refused in a
    // decimal field.
    uint32_t v = Validate(cp, static_cast<size_t>(caret_), text_);
    if (!v) continue;
    std::string enc;
    Utf8::Append(enc, v);
    text_.insert(Utf8::OffsetOf(text_, static_cast<size_t>(caret_)), enc);
    ++caret_;
    ++length;
    changed = true;
  }
  if (changed) Changed();
}

void InputField::Backspace() {
  if (readOnly_ || caret_ <= 0) return;
  // The erased range spans every byte of one character: in "aé" with the caret at 2 it runs from
  // byte 1 to byte 3.
  size_t from = Utf8::OffsetOf(text_, static_cast<size_t>(caret_ - 1)), to = Utf8::OffsetOf(text_, static_cast<size_t>(caret_));
  text_.erase(from, to - from);
  --caret_;
  Changed();
}

void InputField::DeleteForward() {
  if (readOnly_ || caret_ >= static_cast<int>(Utf8::Length(text_))) return;
  size_t from = Utf8::OffsetOf(text_, static_cast<size_t>(caret_)), to = Utf8::OffsetOf(text_, static_cast<size_t>(caret_ + 1));
  text_.erase(from, to - from);
  Changed();
}

void InputField::ProcessKeyboard() {
  if (!focused_) return;
  // Typed text goes in before the keys are handled, so characters arriving in the same frame as
  // Return are part of the finished edit.
  if (!Input::textInput().empty()) Insert(Input::textInput());
  if (Input::GetKeyDown(Key::Backspace)) Backspace();
  if (Input::GetKeyDown(Key::Delete)) DeleteForward();
  if (Input::GetKeyDown(Key::Left)) SetCaretPosition(caret_ - 1);
  if (Input::GetKeyDown(Key::Right)) SetCaretPosition(caret_ + 1);
  if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::Escape)) {
    EventSystem* es = EventSystem::current();
    // Clearing the selection ends the edit through OnDeselect and keeps the event system in step;
    // the direct call covers a field focused without being selected.
    if (es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
    else DeactivateInputField();
  }
}

void InputField::ActivateInputField() {
  // Activating an already focused field does nothing, so the caret is not thrown to the end in the
  // middle of an edit.
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  caret_ = static_cast<int>(Utf8::Length(text_));
  blinkStart_ = Time::unscaledTime();
  UpdateLabel();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Focus is cleared before onEndEdit runs, so a listener that deactivates the field again returns
  // at once instead of raising the event twice.
  focused_ = false;
  UpdateLabel();
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
  else ActivateInputField();
}

void InputField::OnPointerClick(const PointerEventData&) {}

void InputField::OnSelect() { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::Awake() {
  Selectable::Awake();
  if (!textComponent_) {
    Transform* t = transform()->Find("Text");
    // A label assigned earlier wins, then an existing child of that name, and only then is a new
    // one created.
    Text* label = t ? t->gameObject()->GetComponent<Text>() : nullptr;
    textComponent_ = (label ? label : MakeLabel(gameObject(), "Text", Color(1, 1, 1, 1)))->handle<Text>();
  }
  if (!placeholder_) {
    Transform* t = transform()->Find("Placeholder");
    Text* hint = t ? t->gameObject()->GetComponent<Text>() : nullptr;
    placeholder_ = (hint ? hint : MakeLabel(gameObject(), "Placeholder", Color::Hex(0xAEB6D9, 0.7f)))->handle<Text>();
  }
  UpdateLabel();
}

void InputField::LateUpdate() {
  Selectable::LateUpdate();
  // The refresh each frame drives the caret blink and picks up setters that only store a value,
  // such as the content type and caret colour.
  UpdateLabel();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  // Hidden: the edit ends. Destroyed (with its scene, say): it ends quietly, since the
  // listeners' objects may already be gone.
  for (Transform* t = transform(); t; t = t->parent())
    if (t->gameObject()->IsDestroying()) {
      focused_ = false;
      return;
    }
  DeactivateInputField();
}

void InputField::UpdateLabel() {
  // The caret shows for the first half of each period: 0.3 s after the last restart it is on, at
  // 0.8 s it is off.
  bool blinkOn = std::fmod(Time::unscaledTime() - blinkStart_, kBlinkPeriod) < kBlinkPeriod * 0.5f;
  if (Text* t = textComponent_.get()) {
    t->SetText(displayText());
    t->SetCaret(focused_ ? caret_ : -1, focused_ && blinkOn, caretColor_, 3);
  }
  // The hint is hidden through its fade factor, which leaves its own colour and alpha untouched.
  if (Text* p = placeholder_.get()) p->SetFadeAlpha(text_.empty() ? 1.0f : 0.0f);
}

}  // namespace bd::engine
