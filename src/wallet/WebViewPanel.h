#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/platform/WebView.h"

namespace bd {

namespace engine {
class RectTransform;
}

// Places the platform's web view over this component's rectangle, loads one address into it,
// shows it once the page has loaded and tells its owner about load begin, load end and close
// requests. The view itself is the first web-view component among this object's children.
class WebViewPanel : public engine::Component {
 public:
  using WebViewBegin = std::function<void(const std::string& url)>;
  using WebViewCompeleted = std::function<void(const std::string& url, bool success, const std::string& error)>;
  using WebViewShouldClose = std::function<bool(const std::string& url)>;
  using Insets = engine::WebView::Insets;

  // What Location needs of the device's screen.
  struct ScreenMetrics {
    float width = 0, height = 0;
    float safeAreaY = 0;
  };

  engine::Color backgroud{0.08f, 0.10f, 0.20f, 1};  // designer-set
  engine::RectTransform* tran_webview = nullptr;
  engine::Handle<engine::WebView> _webView;
  std::function<void()> webview_closed_callback;
  WebViewBegin webview_load_begin_callback;
  WebViewCompeleted webview_load_completed_callback;
  WebViewShouldClose webview_should_close_callback;
  std::string url_loading;
  bool bWillShow = false;

  void Awake() override;
  void Start() override;

  void LoadFromURL(const std::string& url);
  void CloseWebview();
  void EvaluateJavaScript(const std::string& script);

  void OnWebViewClosedCallBack(std::function<void()> cb) { webview_closed_callback = std::move(cb); }
  void OnWebViewLoadBeginCallBack(WebViewBegin cb) { webview_load_begin_callback = std::move(cb); }
  void OnWebViewLoadCompletedCallBack(WebViewCompeleted cb) { webview_load_completed_callback = std::move(cb); }
  void OnWebViewShouldCloseCallBack(WebViewShouldClose cb) { webview_should_close_callback = std::move(cb); }

  // The view's events.
  void OnLoadBegin(engine::WebView* view, const std::string& url);
  void OnLoadCompleted(engine::WebView* view, bool success, const std::string& error);
  bool OnShouldClosed(engine::WebView* view);

  // Screen insets of the native view that covers `rect`.
  Insets Location(const engine::RectTransform* rect) const;
  static Insets Location(const engine::RectTransform* rect, const ScreenMetrics& screen);

  engine::WebView* webView() const { return _webView.get(); }
};

}  // namespace bd
