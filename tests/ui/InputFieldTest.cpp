/*
 * Drives a text field with the taps, text and keys a window would send, and compares its text,
 * caret and notifications. The fixture puts one field at the canvas centre and logs each
 * onValueChanged and onEndEdit text in order, so the tests can check how often an event fired as
 * well as its value. Most tests tap the field first, because text goes to the focused field; the
 * content type test calls the field directly instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineUiFixture.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace bd::engine::uitest {
namespace {

class InputFieldTest : public EngineUiFixture {
 protected:
  InputFieldTest() {
    field = UIFactory::CreateInputField(root(), "email", "E-mail", {720, 110});
    // Both vectors are destroyed before the engine, which belongs to the base class. A field still
    // focused at tear-down must therefore not fire onEndEdit; the last test holds it to that.
    field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
    Step();
  }
  // The canvas centre is screen pixel (270, 480), inside the field, which covers 360 x 55 pixels
  // at scale 0.5.
  void Focus() { Tap(ScreenOf({0, 0})); }
  InputField* field = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, TypingNeedsFocus) {
  Type("abc");
  EXPECT_EQ(field->text(), "");
  Focus();
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(events->currentSelectedGameObject(), field->gameObject());
  Type("ab");
  Type("c");
  EXPECT_EQ(field->text(), "abc");
  // One notification for each text event, not for each character: "ab" arrives as a whole.
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abc"}));
  EXPECT_EQ(field->textComponent()->text(), "abc");
  EXPECT_EQ(field->placeholder()->fadeAlpha(), 0.0f);
}

TEST_F(InputFieldTest, BackspaceDeleteAndArrowsEditAtTheCaret) {
  Focus();
  Type("héllo");  // the é is two bytes
  Press(Key::Left);
  Press(Key::Left);
  Press(Key::Left);
  // The caret counts characters: 5 after typing, 2 after three steps left, which is just behind
  // the é. Backspace then has to remove both of its bytes.
  EXPECT_EQ(field->caretPosition(), 2);
  Press(Key::Backspace);
  EXPECT_EQ(field->text(), "hllo");
  Press(Key::Delete);
  EXPECT_EQ(field->text(), "hlo");
  Type("X");
  EXPECT_EQ(field->text(), "hXlo");
  Press(Key::Right);
  Press(Key::Right);
  Press(Key::Right);  // stops at the end
  EXPECT_EQ(field->caretPosition(), 4);
  Press(Key::Backspace);
  EXPECT_EQ(field->text(), "hXl");
}

TEST_F(InputFieldTest, CharacterLimitStopsTypingAndCutsSetText) {
  field->SetCharacterLimit(4);
  Focus();
  // Text that is too long is cut to what fits, not rejected as a whole.
  Type("abcdef");
  EXPECT_EQ(field->text(), "abcd");
  Type("g");
  EXPECT_EQ(field->text(), "abcd");
  field->SetText("wxyz1234");
  EXPECT_EQ(field->text(), "wxyz");
  // Five characters in ten bytes; the first four, seven bytes long, are kept.
  field->SetText("ü€ab€");  // counts characters, not bytes
  EXPECT_EQ(field->text(), "ü€ab");
}

TEST_F(InputFieldTest, ReturnEndsTheEditOnce) {
  Focus();
  Type("me@example.com");
  Press(Key::Return);
  // Press leaves the key release queued; this frame delivers it, and it must not end the edit a
  // second time.
  Step();
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  EXPECT_EQ(ends, (std::vector<std::string>{"me@example.com"}));
  Type("more");
  EXPECT_EQ(field->text(), "me@example.com");
}

TEST_F(InputFieldTest, PressingElsewhereEndsTheEdit) {
  Focus();
  Type("x");
  // This is pixel (270, 130), well above the field, whose upper edge is 55 canvas units from the
  // centre.
  Tap(ScreenOf({0, 700}));  // empty space
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"x"}));
  // Focusing again and leaving without a change still ends an edit.
  Focus();
  Press(Key::Escape);
  EXPECT_EQ(ends, (std::vector<std::string>{"x", "x"}));
}

TEST_F(InputFieldTest, SetTextNotifiesOnlyOnChange) {
  field->SetText("hello");
  field->SetText("hello");
  field->SetTextWithoutNotify("quiet");
  EXPECT_EQ(changes, (std::vector<std::string>{"hello"}));
  EXPECT_EQ(field->text(), "quiet");
  EXPECT_TRUE(ends.empty());
}

TEST_F(InputFieldTest, ContentTypesFilterWhatGoesIn) {
  struct Case {
    InputField::ContentType type;
    const char* typed;
    const char* kept;
    const char* shown;
  };
  // Characters that do not fit are dropped one by one and the rest is kept. In "-12-3a4.5" the
  // leading minus stays while the second minus, the letter and the dot go, giving "-12345". The
  // decimal type keeps the first dot only, and the e-mail type drops the space, the second "@" and
  // the doubled dot. A password is stored as typed and only its display is masked.
  const Case cases[] = {
      {InputField::ContentType::Standard, "a b\tc\n", "a bc", "a bc"},
      {InputField::ContentType::IntegerNumber, "-12-3a4.5", "-12345", "-12345"},
      {InputField::ContentType::DecimalNumber, "3.1.4x", "3.14", "3.14"},
      {InputField::ContentType::Alphanumeric, "ab_12 é!", "ab12", "ab12"},
      {InputField::ContentType::EmailAddress, "a b@c@d..e", "ab@cd.e", "ab@cd.e"},
      {InputField::ContentType::Password, "s3cr3t!", "s3cr3t!", "*******"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Clears what the previous case left, so each case starts empty.
    field->SetTextWithoutNotify("");
    field->SetContentType(c.type);
    field->ActivateInputField();
    field->Insert(c.typed);
    EXPECT_EQ(field->text(), c.kept);
    EXPECT_EQ(field->displayText(), c.shown);
    field->DeactivateInputField();
    field->SetText(c.typed);  // code goes through the same filter
    EXPECT_EQ(field->text(), c.kept);
  }
}

TEST_F(InputFieldTest, NotInteractableFieldsTakeNoFocus) {
  field->SetInteractable(false);
  Focus();
  EXPECT_FALSE(field->isFocused());
  Type("abc");
  EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, PlaceholderShowsWhileEmpty) {
  EXPECT_EQ(field->placeholder()->fadeAlpha(), 1.0f);
  EXPECT_EQ(field->placeholder()->text(), "E-mail");
  field->SetText("a");
  EXPECT_EQ(field->placeholder()->fadeAlpha(), 0.0f);
  field->SetText("");
  EXPECT_EQ(field->placeholder()->fadeAlpha(), 1.0f);
}

TEST_F(InputFieldTest, HidingEndsTheEditButDestroyingEndsItQuietly) {
  Focus();
  Type("a");
  field->gameObject()->SetActive(false);
  // Hiding ends the edit at once, with no frame in between.
  EXPECT_EQ(ends, (std::vector<std::string>{"a"}));
  field->gameObject()->SetActive(true);
  Focus();
  Destroy(field->gameObject());
  Step();
  // Still one entry: the field had focus again when it was destroyed, yet no second end was
  // reported.
  EXPECT_EQ(ends, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace bd::engine::uitest
