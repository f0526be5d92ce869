/*
 * Works out what size an object asks of a layout, taking the first enabled source in a fixed
 * order, and whether it takes part at all.
 */
#include "engine/ui/LayoutUtility.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"

namespace bd::engine {

float LayoutUtility::PreferredSize(const RectTransform& rt, RectTransform::Axis axis) {
  bool h = axis == RectTransform::Axis::Horizontal;
  GameObject* o = rt.gameObject();
  float value = h ? rt.rect().width : rt.rect().height;
  // Stays negative without an enabled layout element, so it does not raise an ordinary size.
  float minimum = -1;
  bool found = false;
  if (auto* le = o->GetComponent<LayoutElement>(); le && le->enabled()) {
    float p = h ? le->preferredWidth() : le->preferredHeight();
    minimum = h ? le->minWidth() : le->minHeight();
    // Zero counts as a set wish and stops the search. The minimum applies whichever source wins: a
    // text 50 wide with a minimum of 80 yields 80.
    if (p >= 0) value = p, found = true;
  }
  if (!found)
    if (auto* g = o->GetComponent<LayoutGroup>(); g && g->enabled()) value = h ? g->PreferredWidth() : g->PreferredHeight(), found = true;
  if (!found)
    if (auto* t = o->GetComponent<Text>(); t && t->enabled()) value = h ? t->preferredWidth() : t->preferredHeight();
  return std::max(value, minimum);
}

bool LayoutUtility::IgnoresLayout(const RectTransform& rt) {
  auto* le = rt.gameObject()->GetComponent<LayoutElement>();
  return le && le->enabled() && le->ignoreLayout();
}

}  // namespace bd::engine
