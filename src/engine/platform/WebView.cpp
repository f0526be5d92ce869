/*
 * Gives web views their plain behaviour without animation or scripts: the showing flag changes
 * first, then ApplyVisible, and the completion callback runs before the call returns.
 */
#include "engine/platform/WebView.h"

namespace bd::engine {

void WebView::Show(bool, Edge, float, std::function<void()> completed) {
  showing_ = true;
  ApplyVisible(true);
  if (completed) completed();
}

void WebView::Hide(bool, Edge, float, std::function<void()> completed) {
  showing_ = false;
  ApplyVisible(false);
  if (completed) completed();
}

bool WebView::EvaluateJavaScript(const std::string&) { return false; }

bool WebView::RequestClose() {
  const bool close = onShouldClose && onShouldClose(this);
  if (close) Hide();
  return close;
}

}  // namespace bd::engine
