/*
 * Shows a web page inside a rectangle of the game's UI. Awake finds the web view below this object
 * and subscribes to its events; LoadFromURL then sets address, insets and colour and starts
 * loading, and the view becomes visible only when OnLoadCompleted arrives. bWillShow links these
 * steps: it says whether a finished load may still be shown. Location turns the UI rectangle into
 * the screen margins the view expects.
 */
#include "wallet/WebViewPanel.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/WebViewAddress.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "net/ConstantsTool.h"
#include "util/GameLog.h"

namespace bd {

using engine::RectTransform;
using engine::WebView;

namespace {
bool Approximately(float v) { return std::abs(v) < 1e-4f; }

// Screen pixels per canvas unit on one axis. The parent's sizeDelta is preferred, its real size is
// used when that is about zero, and 1 when both are, which avoids a division by zero. A screen
// 1620 wide over a parent 1080 wide gives 1.5.
float Scale(float screen, float sizeDelta, float parentSize) {
  if (!Approximately(sizeDelta)) return screen / sizeDelta;
  return Approximately(parentSize) ? 1.0f : screen / parentSize;
}
}  // namespace

void WebViewPanel::Awake() {
  if (!tran_webview) tran_webview = gameObject()->GetComponent<RectTransform>();
  WebView* view = nullptr;
  // Inactive objects are searched too, and the first view found wins.
  for (engine::Transform* child : transform()->children())
    if ((view = child->gameObject()->GetComponentInChildren<WebView>(true))) break;
  if (!view) {
    GameLog::Error(">>>>> WebViewPanel: no web view under " + gameObject()->name());
    return;
  }
  _webView = view->handle<WebView>();
  auto self = handle<WebViewPanel>();
  // With the panel gone the answer is false, the same as OnShouldClosed gives.
  view->onShouldClose = [self](WebView* v) {
    WebViewPanel* p = self.get();
    return p ? p->OnShouldClosed(v) : false;
  };
  view->onPageFinished.AddListener([self](WebView* v, bool ok, const std::string& error) {
    if (WebViewPanel* p = self.get()) p->OnLoadCompleted(v, ok, error);
  });
  view->onPageStarted.AddListener([self](WebView* v, const std::string& url) {
    if (WebViewPanel* p = self.get()) p->OnLoadBegin(v, url);
  });
}

// Start clears bWillShow through CloseWebview, so LoadFromURL has to come after it for its page to
// be shown.
void WebViewPanel::Start() { CloseWebview(); }

void WebViewPanel::LoadFromURL(const std::string& url) {
  WebView* view = webView();
  if (!view) return;
  view->gameObject()->SetActive(true);
  view->SetUrl(url);
  // Computed anew for each load, so a changed rectangle or screen size takes effect with the next
  // page.
  view->SetInsets(Location(tran_webview));
  view->SetBackgroundColor(backgroud);
  view->Load();
  bWillShow = true;
}

void WebViewPanel::CloseWebview() {
  if (WebView* view = webView()) view->Hide(false, WebView::Edge::None, 0.4f);
  // Keeps a load that finishes after the close from bringing the view back.
  bWillShow = false;
}

void WebViewPanel::EvaluateJavaScript(const std::string& script) {
  if (WebView* view = webView()) view->EvaluateJavaScript(script);
}

void WebViewPanel::OnLoadBegin(WebView*, const std::string& url) {
  GameLog::Log("WebView Load begin:" + engine::WebViewAddress::ForLog(url));
  // Remembered because the completion event carries no address.
  url_loading = url;
  if (webview_load_begin_callback) webview_load_begin_callback(url);
}

void WebViewPanel::OnLoadCompleted(WebView*, bool success, const std::string& error) {
  // A failed load is shown as well; the callback below learns of the failure from `success`.
  if (bWillShow)
    if (WebView* view = webView()) view->Show(false, WebView::Edge::None, 0.4f);
  if (webview_load_completed_callback) webview_load_completed_callback(url_loading, success, error);
}

bool WebViewPanel::OnShouldClosed(WebView*) {
  WebView* view = webView();
  if (!view || !webview_should_close_callback) return false;
  if (webview_should_close_callback(view->url())) {
    // Hidden before the callback runs, so a callback that loads a new page is not undone by this
    // close.
    CloseWebview();
    if (webview_closed_callback) webview_closed_callback();
  }
  // The view is only ever hidden, never torn down by its own close.
  return false;
}

WebViewPanel::Insets WebViewPanel::Location(const RectTransform* rect) const {
  ScreenMetrics screen{static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()),
                       engine::Screen::safeArea().y};
  return Location(rect, screen);
}

WebViewPanel::Insets WebViewPanel::Location(const RectTransform* rect, const ScreenMetrics& screen) {
  Insets insets;
  if (!rect) return insets;
  const RectTransform* parent = rect->parentRect();
  const engine::Vec2 delta = parent ? parent->sizeDelta() : engine::Vec2{};
  const engine::Vec2 size = parent ? parent->size() : engine::Vec2{};
  if (ConstantsTool::IsDebug()) {
    GameLog::Log("WebView size report\nScreen.width:" + std::to_string(screen.width) +
                 "\nScreen.height:" + std::to_string(screen.height) + "\nscale:1" +
                 "\nresolution.width:" + std::to_string(engine::Screen::width()) +
                 "\nresolution.height:" + std::to_string(engine::Screen::height()) + "\nfullScreen:False" +
                 "\ndpi:" + std::to_string(engine::Screen::dpi()) + "\nScreen.height:" + std::to_string(screen.height) +
                 "\nsafeArea.y:" + std::to_string(screen.safeAreaY) + "\nparent.sizeDelta.x:" + std::to_string(delta.x) +
                 "\nparent.sizeDelta.y:" + std::to_string(delta.y) + "\nparent.width:" + std::to_string(size.x) +
                 "\nparent.height:" + std::to_string(size.y));
  }
  const float sx = Scale(screen.width, delta.x, size.x);
  const float sy = Scale(screen.height, delta.y, size.y);
  const engine::Vec2 offMin = rect->offsetMin();
  const engine::Vec2 offMax = rect->offsetMax();
  // Top and right offsets are negative for a rectangle inside its parent, hence the abs. At scale
  // 1.5 an offset of -200 gives 300. Since floor comes first, fractions grow these two margins
  // (-301.5 becomes 302) but shrink the bottom and left ones (91.5 becomes 91).
  insets.top = std::abs(static_cast<int>(std::floor(sy * offMax.y)));
  insets.bottom = static_cast<int>(std::floor(sy * offMin.y));
  insets.left = static_cast<int>(std::floor(sx * offMin.x));
  insets.right = std::abs(static_cast<int>(std::floor(sx * offMax.x)));
  const int statusBar = static_cast<int>(screen.safeAreaY);
  // A top margin of 300 with a safe area offset of 60 becomes 360; a page flush with the top edge
  // stays there.
  if (statusBar >= 1 && insets.top >= 1) insets.top += statusBar;
  return insets;
}

}  // namespace bd
