/*
 * Decides whether a text is JSON by passing it on to BoundedJson.
 */
#include "net/JsonCheck.h"

#include "util/BoundedJson.h"

namespace bd {

bool JsonCheck::IsJson(std::string_view text) { return BoundedJson::IsContainerText(text); }

}  // namespace bd
