/*
 * Shows a web page with the engine's own widgets: it fetches the HTML, parses it into title, texts
 * and links, and draws the links as buttons. Load and Choose cancel what is running, raise the
 * generation and call Navigate, which sends the request. OnResponse follows redirects or parses
 * the page, and Finish records the result. Page callbacks and drawing are queued in events_ and
 * run from Update, so handlers are not entered from inside Load or Choose.
 */
#include "engine/platform/WebViewDesktop.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/http/TransportPolicy.h"
#include "engine/platform/WebViewAddress.h"
#include "engine/render/PictureKit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UIStyle.h"

namespace bd::engine {

namespace {

struct AutoChoiceSetting {
  std::string label;
  float delay = 0.5f;
};

// One setting shared by all views in the process; an empty label, the initial state, turns
// automatic choosing off.
AutoChoiceSetting& AutoChoiceState() {
  static AutoChoiceSetting s;
  return s;
}

constexpr float kMargin = 48;
constexpr float kChoiceHeight = UIStyle::kButtonHeight;
constexpr float kChoiceGap = 32;

// A rectangle hanging from the top edge of its parent, full width minus the margins.
void TopBand(RectTransform* rt, float top, float height) {
  rt->SetAnchors({0, 1}, {1, 1});
  rt->SetPivot({0.5f, 1});
  // With anchors stretched across the parent, the width is relative to it: a parent 1080 wide
  // gives 1080 - 2 * 48 = 984.
  rt->SetSizeDelta({-2 * kMargin, height});
  rt->SetAnchoredPosition({0, -top});
}

// Reuses the client that is already there and installs one on the engine only when none is found.
HttpClient& Http() {
  if (HttpClient* http = HttpClient::Find()) return *http;
  return InstallHttp(Engine::Get());
}

}  // namespace

void WebViewDesktop::SetAutoChoice(std::string label, float delay) {
  AutoChoiceState().label = std::move(label);
  AutoChoiceState().delay = delay < 0 ? 0 : delay;
}

const std::string& WebViewDesktop::AutoChoice() { return AutoChoiceState().label; }

void WebViewDesktop::Awake() { BuildVisual(); }

void WebViewDesktop::OnDestroy() { Cancel(); }

void WebViewDesktop::Cancel() {
  if (request_ != 0)
    if (HttpClient* http = HttpClient::Find()) http->Cancel(request_);
  request_ = 0;
  // Undelivered events belong to the abandoned load, so its handlers hear nothing more of it.
  events_.clear();
}

void WebViewDesktop::Load() {
  Cancel();
  // Responses carry the generation they were sent under; raising it makes OnResponse ignore one
  // that still arrives after the cancel.
  ++generation_;
  Navigate(url(), 0);
}

bool WebViewDesktop::Choose(const std::string& label) {
  const WebViewPage::Link* link = page_.FindLink(label);
  if (!link) return false;
  // Copied because link points into page_, which Navigate may replace while it still uses the
  // address by reference.
  const std::string href = link->href;
  Cancel();
  ++generation_;
  Navigate(href, 0);
  return true;
}

// Returns null for an unknown label or a button that is gone. When labels repeat, the first match
// decides.
Button* WebViewDesktop::ChoiceButton(const std::string& label) const {
  for (const auto& [text, button] : buttons_)
    if (text == label) return button.get();
  return nullptr;
}

void WebViewDesktop::Navigate(const std::string& address, int redirects) {
  SetCurrentUrl(address);
  autoChosen_ = false;
  // Queued before the checks below, so a refused address also reports a start followed by a failed
  // finish.
  events_.push_back([this, address] { onPageStarted.Invoke(this, address); });
  if (!WebViewAddress::IsWebAddress(address)) {
    // The old page is cleared because DrawPage shows the error text only when the page has no
    // title and no texts.
    page_ = WebViewPage{};
    Finish(false, "This address cannot be opened here");
    return;
  }
  // Payment and account pages carry card details and tokens: another machine's only over https,
  // whether the address came first, from a link or from a redirect.
  if (std::string refusal = TransportPolicy::PlainHttpRefusal(address); !refusal.empty()) {
    page_ = WebViewPage{};
    Finish(false, "This page is not served securely");
    return;
  }
  HttpRequest request;
  request.method = "GET";
  request.url = address;
  request.timeoutSeconds = kTimeoutSeconds;
  request.SetHeader("Accept", "text/html");
  const uint64_t generation = generation_;
  // The view may be destroyed before the answer comes, so the callback holds a handle and looks
  // the view up again.
  Handle<WebViewDesktop> self = handle<WebViewDesktop>();
  request_ = Http().Send(std::move(request), [self, generation, address, redirects](const HttpResponse& r) {
    if (WebViewDesktop* view = self.get()) view->OnResponse(generation, address, redirects, r);
  });
}

void WebViewDesktop::OnResponse(uint64_t generation, const std::string& address, int redirects,
                                const HttpResponse& response) {
  if (generation != generation_) return;
  request_ = 0;
  if (response.networkError || response.status == 0) {
    page_ = WebViewPage{};
    Finish(false, response.error.empty() ? "The page could not be reached" : response.error);
    return;
  }
  // A 3xx answer without a target is not followed; it falls through and is parsed like an ordinary
  // page.
  if (response.status >= 300 && response.status < 400 && !response.redirectUrl.empty()) {
    // The count starts at 0, so with a limit of 2 the redirects seen at counts 0 and 1 are
    // followed and the third one fails.
    if (redirects >= kMaxRedirects) {
      page_ = WebViewPage{};
      Finish(false, "Too many redirects");
      return;
    }
    // Each hop goes through Navigate's address checks again and queues its own start event. The
    // generation stays the same, since it is still one load.
    Navigate(response.redirectUrl, redirects + 1);
    return;
  }
  // Error pages are parsed too, so the text a server sends with a 404 can be shown while the load
  // still reports failure.
  page_ = WebViewPage::Parse(response.body, address);
  const bool ok = response.status < 400;
  Finish(ok, ok ? std::string() : (response.error.empty() ? "HTTP error " + std::to_string(response.status) : response.error));
}

void WebViewDesktop::Finish(bool success, const std::string& error) {
  loadError_ = success ? std::string() : error;
  events_.push_back([this, success, error] {
    // Drawn just before the handlers run, so they find the buttons of the new page in place.
    DrawPage();
    onPageFinished.Invoke(this, success, error);
  });
}

void WebViewDesktop::Update() {
  // Handlers may load again (which drops what is queued) or queue more: take one at a time.
  while (!events_.empty()) {
    // Moved out and removed before the call: a handler that calls Load clears the queue, which
    // would otherwise destroy the function while it runs.
    auto event = std::move(events_.front());
    events_.pop_front();
    event();
  }
  const AutoChoiceSetting& autoChoice = AutoChoiceState();
  // The clock starts when the page is drawn or the view is shown, whichever is later: with a delay
  // of 0.5, a page drawn at 10.0 is answered from 10.5 on. Navigate resets autoChosen_, so the
  // next page can be answered as well.
  if (!autoChoice.label.empty() && !autoChosen_ && isShowing() && !loading() && pageShownAt_ >= 0 &&
      Time::unscaledTime() - pageShownAt_ >= autoChoice.delay && page_.FindLink(autoChoice.label)) {
    autoChosen_ = true;
    Choose(autoChoice.label);
  }
}

void WebViewDesktop::ApplyVisible(bool visible) {
  if (GameObject* v = visual_.get()) v->SetActive(visible);
  if (Image* bg = background_.get()) bg->SetColor(backgroundColor());
  // -1 marks a hidden view and keeps the automatic choice from firing; showing the view again
  // restarts the delay.
  pageShownAt_ = visible ? Time::unscaledTime() : -1;
}

void WebViewDesktop::BuildVisual() {
  // The page stretches to fill its parent, so the view's own object needs a RectTransform first.
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  RectTransform* root = UIFactory::CreateRect(transform(), "page");
  root->SetStretch();
  GameObject* v = root->gameObject();
  visual_ = v->handle();

  GameObject* bgObj = UIFactory::CreateRect(v->transform(), "bg")->gameObject();
  bgObj->GetComponent<RectTransform>()->SetStretch();
  Image* bg = bgObj->AddComponent<Image>([this](Image& img) {
    img.SetSprite(PictureKit::RoundedRect(UIStyle::kPanelRadius));
    img.SetType(Image::Type::Sliced);
    img.SetColor(backgroundColor());
  });
  background_ = bg->handle<Image>();

  Text* host = UIFactory::CreateText(v->transform(), "txt_host", "", 26, UIStyle::kTextSecondary,
                                     TextAnchor::MiddleCenter, false);
  host->SetWrap(false);
  host->SetRaycastTarget(false);
  TopBand(host->rectTransform(), 24, 48);
  host_ = host->handle<Text>();

  Text* title = UIFactory::CreateText(v->transform(), "txt_title", "", UIStyle::kTitle, UIStyle::kText,
                                      TextAnchor::MiddleCenter, true);
  title->SetRaycastTarget(false);
  TopBand(title->rectTransform(), 96, 120);
  title_ = title->handle<Text>();

  Text* body = UIFactory::CreateText(v->transform(), "txt_body", "", UIStyle::kTitleSmall, UIStyle::kText,
                                     TextAnchor::UpperCenter, false);
  body->SetRaycastTarget(false);
  body->SetLineSpacing(1.2f);
  TopBand(body->rectTransform(), 250, 360);
  body_ = body->handle<Text>();

  RectTransform* choices = UIFactory::CreateRect(v->transform(), "choices");
  TopBand(choices, 640, 600);
  choices_ = choices->gameObject()->handle();

  // The visual starts inactive to match isShowing(), which is false until Show is called.
  v->SetActive(false);
}

void WebViewDesktop::DrawPage() {
  if (Image* bg = background_.get()) bg->SetColor(backgroundColor());
  if (Text* host = host_.get()) host->SetText(WebViewAddress::ForLog(currentUrl()));
  // An error answer that brought its own title or text is shown as that page; the general message
  // appears only when there is nothing else to show.
  const bool failed = !loadError_.empty() && page_.title.empty() && page_.texts.empty();
  if (Text* title = title_.get()) title->SetText(failed ? "This page cannot be shown" : page_.title);
  if (Text* body = body_.get()) {
    std::string text;
    for (const std::string& block : failed ? std::vector<std::string>{loadError_} : page_.texts) {
      if (!text.empty()) text += "\n";
      text += block;
    }
    body->SetText(std::move(text));
  }
  // This runs from a queued event, not from the click itself, so a button whose press led here has
  // already finished its click handler.
  for (auto& [label, button] : buttons_)
    if (Button* b = button.get()) Destroy(b->gameObject());
  buttons_.clear();
  GameObject* box = choices_.get();
  if (!box) return;
  float y = 0;
  bool first = true;
  for (const WebViewPage::Link& link : page_.links) {
    Button* b = UIFactory::CreateButton(box->transform(), "choice_" + link.label, link.label, {560, kChoiceHeight},
                                        first ? UIStyle::kPrimary : UIStyle::kField);
    RectTransform* rt = b->gameObject()->GetComponent<RectTransform>();
    rt->SetAnchoredRect({0.5f, 1}, {0, -y}, {560, kChoiceHeight});
    // The listener keeps its own copy of the label, since page_ may be replaced before the click;
    // Choose then looks it up in the page held at that moment.
    const std::string label = link.label;
    Handle<WebViewDesktop> self = handle<WebViewDesktop>();
    b->onClick.AddListener([self, label] {
      if (WebViewDesktop* view = self.get()) view->Choose(label);
    });
    buttons_.emplace_back(label, b->handle<Button>());
    // Buttons stack downwards from the top: if kChoiceHeight were 100, they would sit at 0, -132
    // and -264.
    y += kChoiceHeight + kChoiceGap;
    first = false;
  }
  // Skipped while hidden, because ApplyVisible sets the time when the view appears.
  if (isShowing()) pageShownAt_ = Time::unscaledTime();
}

}  // namespace bd::engine
