#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UIEvent.h"

namespace bd::engine {

// An embedded browser view placed over the screen at given insets: set an address, load it,
// show and hide it, and hear when a page load begins, when it ends and when the user asks to
// close the view. A phone back end wraps the platform's browser view; the desktop back end is
// WebViewDesktop. Events arrive on the main thread, never from inside the call that caused them.
class WebView : public Component {
 public:
  // Distances of the view from the screen edges, screen pixels.
  struct Insets {
    int top = 0, left = 0, bottom = 0, right = 0;
    constexpr bool operator==(const Insets&) const = default;
  };
  enum class Edge { None, Top, Left, Bottom, Right };

  // A page load began at this address (the first address and every redirect or link after it).
  UIEvent<WebView*, const std::string&> onPageStarted;
  // The load that began last ended: success flag and, on failure, an error text.
  UIEvent<WebView*, bool, const std::string&> onPageFinished;
  // The user asked to close the view (back key, close button). Answer true to let the view hide
  // itself; without a handler the view stays.
  std::function<bool(WebView*)> onShouldClose;

  // The address the next Load reads; links followed inside the page do not change it.
  const std::string& url() const { return url_; }
  void SetUrl(std::string url) { url_ = std::move(url); }
  // The address of the page shown or loading now.
  const std::string& currentUrl() const { return currentUrl_; }
  const Insets& insets() const { return insets_; }
  void SetInsets(Insets insets) { insets_ = insets; }
  Color backgroundColor() const { return background_; }
  void SetBackgroundColor(Color c) { background_ = c; }
  bool isShowing() const { return showing_; }

  // Starts loading url(); a load still running is abandoned.
  virtual void Load() = 0;
  // Shows or hides the view; without fade or edge the change is immediate. `completed` runs
  // once the change is done (at once when there is nothing to animate).
  virtual void Show(bool fade = false, Edge edge = Edge::None, float duration = 0.4f,
                    std::function<void()> completed = {});
  virtual void Hide(bool fade = false, Edge edge = Edge::None, float duration = 0.4f,
                    std::function<void()> completed = {});
  // Runs a script in the page; false when this view cannot run scripts.
  virtual bool EvaluateJavaScript(const std::string& script);

  // The user's close request: asks onShouldClose and hides the view when it answers true.
  // Returns the answer.
  bool RequestClose();

 protected:
  void SetCurrentUrl(std::string u) { currentUrl_ = std::move(u); }
  // Back ends change what is on screen here.
  virtual void ApplyVisible(bool visible) = 0;

 private:
  std::string url_;
  std::string currentUrl_;
  Insets insets_;
  Color background_{1, 1, 1, 1};
  bool showing_ = false;
};

}  // namespace bd::engine
