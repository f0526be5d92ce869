#pragma once
#include <string_view>

namespace bd {

// Whether a reply text is JSON at all (an object or an array), before anything reads it.
class JsonCheck {
 public:
  // False for empty text. Carriage returns, line feeds and spaces around the text are ignored
  // (tabs are not); what is left must be at least two characters, "{...}" or "[...]", and parse
  // within the size and depth limits of BoundedJson.
  static bool IsJson(std::string_view text);
};

}  // namespace bd
