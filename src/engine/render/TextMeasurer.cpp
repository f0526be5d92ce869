/*
 * Holds the one measurer shared by the whole program as a plain pointer, so an installed measurer
 * must outlive its use.
 */
#include "engine/render/TextMeasurer.h"

#include "engine/render/ApproxTextMeasurer.h"

namespace bd::engine {

namespace {
TextMeasurer* g_current = nullptr;
}

TextMeasurer& TextMeasurer::Current() { return g_current ? *g_current : ApproxTextMeasurer::Instance(); }
void TextMeasurer::SetCurrent(TextMeasurer* measurer) { g_current = measurer; }

}  // namespace bd::engine
