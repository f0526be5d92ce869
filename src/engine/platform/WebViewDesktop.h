#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/WebView.h"
#include "engine/platform/WebViewPage.h"

namespace bd::engine {

class Button;
class GameObject;
class Image;
class Text;

// The web view of a desktop build, where no browser is embedded: it fetches the address over
// HTTP with the engine's client, follows redirects itself and reports load begin for every
// address it reaches and load completed at the end (success or error text), in that order and
// from its frame update (never from inside Load), as a phone's view would. Only http and https
// are fetched. Pages are read, never run: the view shows the page's title, its text blocks and
// one button per link, and a button loads its link.
//
// Its object needs a RectTransform; the page is drawn over that rectangle, under a child "page".
class WebViewDesktop : public WebView {
 public:
  static constexpr int kMaxRedirects = 10;
  static constexpr double kTimeoutSeconds = 30;

  // The page shown (or the last one loaded); empty before the first load ends.
  const WebViewPage& page() const { return page_; }
  bool loading() const { return request_ != 0 || !events_.empty(); }
  // Follows the page link with this label as a tap on its button does; false when there is none.
  bool Choose(const std::string& label);
  // The button of a link in the drawn page, or null.
  Button* ChoiceButton(const std::string& label) const;

  // Unattended runs: a shown page that has a link with this label follows it after `delay`
  // real seconds. An empty label switches this off.
  static void SetAutoChoice(std::string label, float delay = 0.5f);
  static const std::string& AutoChoice();

  void Load() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 protected:
  void ApplyVisible(bool visible) override;

 private:
  void Navigate(const std::string& address, int redirects);
  void OnResponse(uint64_t generation, const std::string& address, int redirects, const HttpResponse& response);
  void Finish(bool success, const std::string& error);
  void BuildVisual();
  void DrawPage();
  void Cancel();

  WebViewPage page_;
  std::string loadError_;
  uint64_t generation_ = 0;
  HttpRequestId request_ = 0;
  std::deque<std::function<void()>> events_;
  Handle<GameObject> visual_;
  Handle<Image> background_;
  Handle<Text> title_, host_, body_;
  Handle<GameObject> choices_;
  std::vector<std::pair<std::string, Handle<Button>>> buttons_;
  double pageShownAt_ = -1;
  bool autoChosen_ = false;
};

}  // namespace bd::engine
