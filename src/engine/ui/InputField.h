#pragma once
#include <string>
#include <string_view>

#include "engine/ui/IPointerClickHandler.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvent.h"

namespace bd::engine {

// A one-line text entry. A press focuses it (the event system selects it); while focused it
// takes typed text, Backspace, Delete and the arrow keys; Return, Escape or a press elsewhere
// ends the edit, and so does hiding the field. onValueChanged follows every change of the text,
// onEndEdit is called with the text whenever an edit ends (not when the field is destroyed). Characters the content type does not allow and characters past
// the limit are dropped, also when the text is set by code.
class InputField : public Selectable, public IPointerClickHandler {
 public:
  enum class ContentType { Standard, Password, EmailAddress, IntegerNumber, DecimalNumber, Alphanumeric };

  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  void SetText(std::string_view t) { SetTextInternal(t, true); }
  void SetTextWithoutNotify(std::string_view t) { SetTextInternal(t, false); }
  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType t) { contentType_ = t; }
  // Largest number of characters (code points); 0 for no limit.
  int characterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int n);
  bool readOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  // The label showing the text (a child "Text" when unset) and the hint shown while empty
  // (a child "Placeholder").
  Text* textComponent() const { return textComponent_.get(); }
  void SetTextComponent(Text* t);
  Text* placeholder() const { return placeholder_.get(); }
  void SetPlaceholder(Text* t);
  Color caretColor() const { return caretColor_; }
  void SetCaretColor(Color c) { caretColor_ = c; }

  bool isFocused() const { return focused_; }
  // Caret as a character index, 0..length.
  int caretPosition() const { return caret_; }
  void SetCaretPosition(int p);
  // What the label shows (stars for passwords).
  std::string displayText() const;

  void ActivateInputField();
  void DeactivateInputField();

  // Editing as the keyboard does it, at the caret (also used by the event system).
  void Insert(std::string_view typed);
  void Backspace();
  void DeleteForward();
  // Applies this frame's typed text and keys from Input; the event system calls it while focused.
  void ProcessKeyboard();

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void SetTextInternal(std::string_view t, bool notify);
  // The code point if it may go at `index` of the current text, else 0.
  uint32_t Validate(uint32_t cp, size_t index, const std::string& current) const;
  void Changed();
  void UpdateLabel();

  std::string text_;
  ContentType contentType_ = ContentType::Standard;
  int characterLimit_ = 0;
  bool readOnly_ = false;
  Handle<Text> textComponent_, placeholder_;
  Color caretColor_{1, 1, 1, 1};
  bool focused_ = false;
  int caret_ = 0;
  double blinkStart_ = 0;
};

}  // namespace bd::engine
