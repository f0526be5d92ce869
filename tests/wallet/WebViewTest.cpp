// The engine's web view: addresses, page reading, the desktop back end over loopback HTTP, and
// the wallet's web-view panel on top of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/WebViewAddress.h"
#include "engine/platform/WebViewDesktop.h"
#include "engine/platform/WebViewPage.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIFactory.h"
#include "net/NetTestSupport.h"
#include "payments/CheckoutPage.h"
#include "wallet/WebViewPanel.h"

namespace bd::test {
namespace {

using engine::WebView;
using engine::WebViewAddress;
using engine::WebViewDesktop;
using engine::WebViewPage;

// Each row is resolved against a page address that itself has a path, a query and a fragment, so
// it shows which parts a link keeps. "../pp.html" drops "checkout" and then "paypal",
// "?order_id=cd" keeps the path but replaces the query, and the empty reference keeps everything
// except "#top".
TEST(WebViewAddressTest, ResolvesLinksAgainstThePage) {
  const std::string base = "http://127.0.0.1:8080/paypal/checkout?order_id=ab#top";
  struct Case {
    const char* reference;
    const char* expected;
  } cases[] = {
      {"/paypal/return?order_id=ab", "http://127.0.0.1:8080/paypal/return?order_id=ab"},
      {"return?x=1", "http://127.0.0.1:8080/paypal/return?x=1"},
      {"../pp.html", "http://127.0.0.1:8080/pp.html"},
      {"./a/./b/../c", "http://127.0.0.1:8080/paypal/a/c"},
      {"?order_id=cd", "http://127.0.0.1:8080/paypal/checkout?order_id=cd"},
      {"#pay", "http://127.0.0.1:8080/paypal/checkout?order_id=ab#pay"},
      {"", "http://127.0.0.1:8080/paypal/checkout?order_id=ab"},
      {"//example.org/x", "http://example.org/x"},
      {"https://pay.example.com/a/../b", "https://pay.example.com/b"},
      {"mailto:help@example.com", "mailto:help@example.com"},
  };
  // The reference is streamed into the message so that a failing row can be told apart, and EXPECT
  // lets the remaining rows run.
  for (const Case& c : cases) EXPECT_EQ(WebViewAddress::Resolve(base, c.reference), c.expected) << c.reference;
}

// Two rules on addresses: which ones count as web addresses, whatever the case of the scheme, and
// what may remain of one in a log line.
TEST(WebViewAddressTest, OnlyWebAddressesLoadAndLogsHideQueriesAndCredentials) {
  EXPECT_TRUE(WebViewAddress::IsWebAddress("http://127.0.0.1:1/x"));
  EXPECT_TRUE(WebViewAddress::IsWebAddress("HTTPS://example.com"));
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.co", "http://", "http:///x",
                          "http://exa mple.com/", "http://a.com/\n", "ftp://a.com", "/relative", ""})
    EXPECT_FALSE(WebViewAddress::IsWebAddress(bad)) << bad;

  // The question mark stays as a sign that a query was there, while its content and the fragment
  // are dropped. User and password turn into "***", and an address with neither is logged
  // unchanged.
  EXPECT_EQ(WebViewAddress::ForLog("http://h:1/paypal/return?order_id=secret#f"), "http://h:1/paypal/return?...");
  EXPECT_EQ(WebViewAddress::ForLog("https://user:pw@h/p"), "https://***@h/p");
  EXPECT_EQ(WebViewAddress::ForLog("http://h/p"), "http://h/p");
}

// The markup comes from the server's own CheckoutPage, so a change to that page which the reader
// cannot follow fails here. The relative links have to come out absolute, with the order id and
// key intact.
TEST(WebViewPageTest, ReadsTheSandboxCheckout) {
  const std::string id = "0123456789abcdef0123456789abcdef";
  WebViewPage page = WebViewPage::Parse(server::CheckoutPage::Checkout(id, std::string(48, 'a'), 1000), "http://127.0.0.1:9/paypal/checkout?order_id=" + id);
  EXPECT_EQ(page.title, "Bladeduel sandbox checkout");
  // ASSERT rather than EXPECT, because the lines below index both links.
  ASSERT_EQ(page.links.size(), 2u);
  EXPECT_EQ(page.links[0].label, "Pay");
  const std::string key = "&key=" + std::string(48, 'a');
  EXPECT_EQ(page.links[0].href, "http://127.0.0.1:9/paypal/return?order_id=" + id + key);
  EXPECT_EQ(page.links[1].label, "Cancel");
  EXPECT_EQ(page.links[1].href, "http://127.0.0.1:9/paypal/cancel?order_id=" + id + key);
  ASSERT_NE(page.FindLink("Pay"), nullptr);
  EXPECT_EQ(page.FindLink("Refund"), nullptr);
  // The amount is part of the text; the style sheet is not.
  bool amount = false;
  // The amount may be in any one of the text pieces, so the matches are OR-ed together, while the
  // style sheet check must hold for every piece. The 1000 passed to Checkout has to read "$10.00".
  for (const auto& t : page.texts) {
    amount |= t.find("$10.00") != std::string::npos;
    EXPECT_EQ(t.find("font-family"), std::string::npos) << t;
  }
  EXPECT_TRUE(amount);
}

// One page mixes upper-case tags, quoted, unquoted and missing attributes, named, decimal and
// hexadecimal entities, and links hidden in a script and in a comment.
TEST(WebViewPageTest, SkipsScriptsAndDecodesText) {
  const std::string html =
      "<HTML><head><TITLE>Tom &amp; Jerry &#8211; &#x263A;</TITLE><script>var s = '<a href=\"/evil\">x</a>';</script>"
      "</head><body><!-- <a href='/hidden'>no</a> --><h1>Hello&nbsp;there</h1><p>Line <b>bold</b></p>"
      "<a HREF='/go?a=1&amp;b=2' class=x>Go <i>on</i></a><a>no href</a><a href=\"/empty\"></a></body></HTML>";
  WebViewPage page = WebViewPage::Parse(html, "http://h/dir/page");
  EXPECT_EQ(page.title, "Tom & Jerry \u2013 \u263A");
  // Of the five anchors in the markup only "/go" counts: one sits in the script, one in the
  // comment, one has no href and one has no label.
  ASSERT_EQ(page.links.size(), 1u);
  EXPECT_EQ(page.links[0].label, "Go on");
  EXPECT_EQ(page.links[0].href, "http://h/go?a=1&b=2");
  // Inline tags do not split a text, so "Line <b>bold</b>" is one piece. The anchor without an
  // href falls back to plain text, while the label of a real link is not repeated among the texts.
  EXPECT_EQ(page.texts, (std::vector<std::string>{"Hello there", "Line bold", "no href"}));
  // An unknown name, bad hexadecimal digits and a lone ampersand are left exactly as written.
  EXPECT_EQ(WebViewPage::DecodeEntities("&bogus; &#xZZ; &"), "&bogus; &#xZZ; &");
}

// A web view on a canvas, talking to a loopback server whose pages the test decides.
class DesktopViewTest : public ::testing::Test {
 protected:
  // Builds the view on a stretched rectangle and records its two events as short strings, which
  // the tests compare as whole sequences. Log echo is switched off here and back on in TearDown,
  // because the setting is not tied to this fixture.
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Screen::SetSize(540, 960);
    engine::InstallHttp(eng);
    canvas = engine::UIFactory::CreateCanvas(*eng.Scenes().ActiveScene());
    engine::RectTransform* rect = engine::UIFactory::CreateRect(canvas->transform(), "view");
    rect->SetStretch();
    view = rect->gameObject()->AddComponent<WebViewDesktop>();
    view->onPageStarted.AddListener([this](WebView*, const std::string& url) { events.push_back("begin " + Path(url)); });
    // The error text is appended on success too, so an expected plain "done" also proves that a
    // successful load carries no error.
    view->onPageFinished.AddListener([this](WebView*, bool ok, const std::string& error) {
      events.push_back(std::string(ok ? "done" : "failed ") + error);
    });
    server.SetReply([this](const Seen& s, httplib::Response& res) { Answer(s, res); });
  }
  void TearDown() override { engine::Log::SetEcho(true); }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(server.Port()); }
  std::string Path(const std::string& url) const {
    return url.rfind(Base(), 0) == 0 ? url.substr(Base().size()) : url;
  }
  // Plays the server: "/hop" redirects to a real page, "/loop" to itself, "/away" and "/downgrade"
  // to addresses the view must refuse, and unknown paths get a 404 that still has an HTML body. It
  // is static and uses only its arguments, so it touches no fixture state whichever thread calls
  // it.
  static void Answer(const Seen& s, httplib::Response& res) {
    if (s.path == "/hop") {
      res.status = 302;
      res.set_header("Location", "/page?from=hop");
    } else if (s.path == "/loop") {
      res.status = 302;
      res.set_header("Location", "/loop");
    } else if (s.path == "/away") {
      res.status = 302;
      res.set_header("Location", "file:///etc/passwd");
    } else if (s.path == "/downgrade") {
      res.status = 302;
      res.set_header("Location", "http://pay.example.com/checkout");
    } else if (s.path == "/page") {
      res.set_content("<title>Page</title><p>Choose</p><a href='/next'>Next</a><a href='/hop'>Again</a>", "text/html");
    } else if (s.path == "/next") {
      res.set_content("<title>Next</title><p>Done</p>", "text/html");
    } else {
      res.status = 404;
      res.set_content("<title>Missing</title>", "text/html");
    }
  }
  void Load(const std::string& url) {
    view->SetUrl(url);
    view->Load();
  }
  // Steps the engine until the view is no longer loading. Events arrive through these frames, so a
  // test has to settle before it compares them.
  bool Settle() {
    return StepUntil(eng, [&] { return !view->loading(); });
  }

  // Members are destroyed in reverse order, so the engine goes first, while the loopback server
  // and the stores it may still use exist.
  TempStores stores;
  Loopback server;
  engine::Engine eng;
  engine::Canvas* canvas = nullptr;
  WebViewDesktop* view = nullptr;
  std::vector<std::string> events;
};

// A redirect is announced with its own begin event, but the whole chain ends in a single
// completion.
TEST_F(DesktopViewTest, ReportsEveryAddressOfARedirectThenOneCompletion) {
  Load(Base() + "/hop");
  EXPECT_TRUE(events.empty()) << "events are delivered by the frame loop, never from inside Load";
  ASSERT_TRUE(Settle());
  EXPECT_EQ(events, (std::vector<std::string>{"begin /hop", "begin /page?from=hop", "done"}));
  EXPECT_EQ(view->page().title, "Page");
  // currentUrl() follows the redirect to the page reached, while url() keeps the address that was
  // set.
  EXPECT_EQ(Path(view->currentUrl()), "/page?from=hop");
  EXPECT_EQ(Path(view->url()), "/hop");
}

// Each failing load must report the addresses it tried, in order, and then exactly one failure. A
// refused address is still announced with a begin event before the load fails.
TEST_F(DesktopViewTest, FailuresEndTheLoadWithAnErrorText) {
  struct Case {
    std::string address;
    std::vector<std::string> starts;
    // Left empty where the wording of the connection error is not fixed; then only the "failed "
    // prefix is checked.
    std::string error;
  } cases[] = {
      {Base() + "/gone", {"begin /gone"}, "failed HTTP error 404"},
      {Base() + "/away", {"begin /away", "begin file:///etc/passwd"}, "failed This address cannot be opened here"},
      {"javascript:alert(1)", {"begin javascript:alert(1)"}, "failed This address cannot be opened here"},
      {"http://127.0.0.1:1/closed", {"begin http://127.0.0.1:1/closed"}, ""},
      // Another machine's pages only over https, given first or reached by a redirect.
      {"http://pay.example.com/checkout", {"begin http://pay.example.com/checkout"},
       "failed This page is not served securely"},
      {Base() + "/downgrade", {"begin /downgrade", "begin http://pay.example.com/checkout"},
       "failed This page is not served securely"},
  };
  for (const Case& c : cases) {
    events.clear();
    Load(c.address);
    ASSERT_TRUE(Settle()) << c.address;
    // One event per start plus the completion, so "/away" gives 2 + 1 = 3. It is asserted because
    // the loop below indexes the events.
    ASSERT_EQ(events.size(), c.starts.size() + 1) << c.address;
    for (size_t i = 0; i < c.starts.size(); ++i) EXPECT_EQ(events[i], c.starts[i]);
    if (c.error.empty()) {
      EXPECT_EQ(events.back().rfind("failed ", 0), 0u) << events.back();
    } else {
      EXPECT_EQ(events.back(), c.error);
    }
  }
  // The redirect to a local file was never fetched; only the server's own pages were.
  for (const Seen& s : server.Requests()) EXPECT_NE(s.path, "/etc/passwd");

  events.clear();
  Load(Base() + "/loop");
  ASSERT_TRUE(Settle());
  // The first address and each redirect followed give one begin event, and the failure adds one
  // more. With a limit of 3 that would be four begins and one failure, 3 + 2 = 5.
  EXPECT_EQ(events.size(), static_cast<size_t>(WebViewDesktop::kMaxRedirects) + 2);
  EXPECT_EQ(events.back(), "failed Too many redirects");
}

// A link can be followed through its button or by label, and a label that is not on the page gives
// a null button and a false Choose.
TEST_F(DesktopViewTest, ChoicesLoadTheirLinksAndANewLoadAbandonsTheOld) {
  Load(Base() + "/page");
  ASSERT_TRUE(Settle());
  view->Show();
  ASSERT_NE(view->ChoiceButton("Next"), nullptr);
  EXPECT_EQ(view->ChoiceButton("Pay"), nullptr);
  EXPECT_FALSE(view->Choose("Pay"));
  events.clear();
  ASSERT_TRUE(view->ChoiceButton("Next")->Click());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(events, (std::vector<std::string>{"begin /next", "done"}));
  EXPECT_EQ(view->page().title, "Next");
  EXPECT_EQ(Path(view->url()), "/page") << "links followed inside the page keep the address set";

  // Two loads in a row: only the second one is reported.
  events.clear();
  Load(Base() + "/page");
  // This replaces the first load before any frame has run, so not even the begin event of "/page"
  // is delivered.
  Load(Base() + "/next");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(events, (std::vector<std::string>{"begin /next", "done"}));
}

// The automatic choice counts only for a page that is showing; a loaded but hidden page must stay
// where it is.
TEST_F(DesktopViewTest, AutoChoiceFollowsAShownPageOnly) {
  WebViewDesktop::SetAutoChoice("Next", 0.2f);
  Load(Base() + "/page");
  ASSERT_TRUE(Settle());
  // Thirty frames are 0.5 seconds, well beyond the 0.2 second delay, so the page staying put is
  // due to its being hidden and not to a lack of time.
  for (int i = 0; i < 30; ++i) eng.Step(1.0f / 60.0f);
  EXPECT_EQ(view->page().title, "Page") << "a hidden page is left alone";
  view->Show();
  ASSERT_TRUE(StepUntil(eng, [&] { return view->page().title == "Next"; }, 200));
  // The choice is set on the class and not on one view, so it would outlast this fixture if it
  // were not replaced here.
  WebViewDesktop::SetAutoChoice("");
  EXPECT_TRUE(view->isShowing());
}

// The panel over a desktop view, with the four owner callbacks recorded.
class WebViewPanelTest : public DesktopViewTest {
 protected:
  // The base set-up runs first because the panel needs its canvas. The base's own view stays idle;
  // these tests use a second one, placed in a child of the panel before the panel is added.
  void SetUp() override {
    DesktopViewTest::SetUp();
    engine::RectTransform* rect = engine::UIFactory::CreateRect(canvas->transform(), "webview_panel");
    rect->SetStretch({0, 0, 200, 100});
    engine::RectTransform* child = engine::UIFactory::CreateRect(rect->transform(), "webview");
    child->SetStretch();
    inner = child->gameObject()->AddComponent<WebViewDesktop>();
    panel = rect->gameObject()->AddComponent<WebViewPanel>();
    panel->webview_load_begin_callback = [this](const std::string& url) { owner.push_back("begin " + Path(url)); };
    panel->webview_load_completed_callback = [this](const std::string& url, bool ok, const std::string&) {
      owner.push_back(std::string(ok ? "loaded " : "error ") + Path(url));
    };
    panel->webview_closed_callback = [this] { owner.push_back("closed"); };
    // Records each address the panel asks about, then agrees to close only if it contains
    // closeWhen. While closeWhen is empty every request is refused.
    panel->webview_should_close_callback = [this](const std::string& url) {
      asked.push_back(Path(url));
      return closeWhen.empty() ? false : url.find(closeWhen) != std::string::npos;
    };
    eng.Step(1.0f / 60.0f);  // the panel starts: the view is hidden
  }
  // Settle() of the base class watches the idle outer view, so the panel tests need this one for
  // the view inside the panel.
  bool SettleInner() {
    return StepUntil(eng, [&] { return !inner->loading(); });
  }

  WebViewDesktop* inner = nullptr;
  WebViewPanel* panel = nullptr;
  std::vector<std::string> owner, asked;
  std::string closeWhen;
};

// Checks how a rectangle's offsets become the insets of the view in device pixels, with and
// without a status bar and at another screen size.
TEST(WebViewLocationTest, InsetsFromTheRectangle) {
  engine::Log::SetEcho(false);
  engine::Engine eng;
  engine::Screen::SetSize(1080, 1920);
  engine::Canvas* canvas = engine::UIFactory::CreateCanvas(*eng.Scenes().ActiveScene());
  engine::RectTransform* parent = engine::UIFactory::CreateRect(canvas->transform(), "parent", {1080, 1920});
  engine::RectTransform* rect = engine::UIFactory::CreateRect(parent->transform(), "rect");
  rect->SetAnchors({0, 0}, {1, 1});
  rect->SetOffsetMin({0, 100});
  rect->SetOffsetMax({0, -120});
  const WebViewPanel::ScreenMetrics phone{1080, 1920, 60};
  // The top is the 120 of the upper offset plus the 60 of the status bar, 180 in all. The bottom
  // is the plain 100, and the sides are 0.
  EXPECT_EQ(WebViewPanel::Location(rect, phone), (WebView::Insets{180, 0, 100, 0}));
  rect->SetOffsetMax({0, 0});
  EXPECT_EQ(WebViewPanel::Location(rect, phone).top, 0) << "no status bar added to a view at the top edge";
  // Without a rectangle the result is the default insets, not a crash.
  EXPECT_EQ(WebViewPanel::Location(nullptr, phone), (WebView::Insets{}));

  // A stretched parent (size delta 0) scales by its width: half size on a 540 x 960 screen.
  parent->SetStretch();
  rect->SetOffsetMin({40, 60});
  rect->SetOffsetMax({-40, -200});
  // The scale is 540 / 1080 = 0.5, so the offsets 200, 40, 60 and 40 become 100, 20, 30 and 20.
  // The status bar is 0 here and adds nothing.
  EXPECT_EQ(WebViewPanel::Location(rect, {540, 960, 0}), (WebView::Insets{100, 20, 30, 20}));
  engine::Log::SetEcho(true);
}

// The panel keeps its view hidden while a page loads and shows it on completion, whether the load
// succeeded or failed.
TEST_F(WebViewPanelTest, ShowsThePageOnceLoadedAndReportsToTheOwner) {
  EXPECT_EQ(panel->webView(), inner);
  EXPECT_FALSE(inner->isShowing());
  panel->LoadFromURL(Base() + "/hop");
  // Only the wish to show is recorded at this point; the view itself appears when the load
  // completes.
  EXPECT_TRUE(panel->bWillShow);
  EXPECT_EQ(inner->backgroundColor(), panel->backgroud);
  ASSERT_TRUE(SettleInner());
  EXPECT_TRUE(inner->isShowing());
  EXPECT_EQ(owner, (std::vector<std::string>{"begin /hop", "begin /page?from=hop", "loaded /page?from=hop"}));
  // url_loading moves on with each redirect, so it ends at the page reached and not at the address
  // passed in.
  EXPECT_EQ(Path(panel->url_loading), "/page?from=hop");

  // A failing page is shown too, and the owner hears the error.
  owner.clear();
  panel->CloseWebview();
  panel->LoadFromURL(Base() + "/gone");
  ASSERT_TRUE(SettleInner());
  EXPECT_TRUE(inner->isShowing());
  // There is no "closed" entry although CloseWebview ran after the list was cleared: hiding the
  // view through that call is not reported back to the owner.
  EXPECT_EQ(owner, (std::vector<std::string>{"begin /gone", "error /gone"}));

  // Hidden before the load ends: the completion does not show it again.
  panel->LoadFromURL(Base() + "/page");
  // Withdraws the wish to show but does not stop the waiting, so the completion that follows must
  // leave the view hidden.
  panel->CloseWebview();
  ASSERT_TRUE(SettleInner());
  EXPECT_FALSE(inner->isShowing());
}

// After a link inside the page is followed, the close question still carries the address given to
// LoadFromURL. The owner's answer therefore depends on "/page" even while "/next" is on screen.
TEST_F(WebViewPanelTest, CloseRequestsAskAboutTheAddressLoadedNotThePageShown) {
  closeWhen = "/next";
  panel->LoadFromURL(Base() + "/page");
  ASSERT_TRUE(SettleInner());
  ASSERT_TRUE(inner->Choose("Next"));
  ASSERT_TRUE(SettleInner());
  ASSERT_EQ(Path(inner->currentUrl()), "/next");
  // "/page" does not contain "/next", so the owner refuses and the view stays up without a
  // "closed" report.
  EXPECT_FALSE(inner->RequestClose()) << "the view is never torn down by its own close";
  EXPECT_EQ(asked, (std::vector<std::string>{"/page"}));
  EXPECT_TRUE(inner->isShowing());
  EXPECT_EQ(std::count(owner.begin(), owner.end(), "closed"), 0);

  closeWhen = "/page";
  // Now the address matches: the panel hides the view, clears bWillShow and reports "closed". The
  // result is still false, because the panel handles the closing itself.
  EXPECT_FALSE(inner->RequestClose());
  EXPECT_FALSE(inner->isShowing());
  EXPECT_FALSE(panel->bWillShow);
  EXPECT_EQ(owner.back(), "closed");
}

// A panel with no web view beneath it must accept its calls without showing anything or calling
// the owner.
TEST(WebViewPanelAloneTest, WithoutAViewNothingHappens) {
  engine::Log::SetEcho(false);
  engine::Engine eng;
  engine::Canvas* canvas = engine::UIFactory::CreateCanvas(*eng.Scenes().ActiveScene());
  engine::RectTransform* rect = engine::UIFactory::CreateRect(canvas->transform(), "webview_panel");
  WebViewPanel* panel = rect->gameObject()->AddComponent<WebViewPanel>();
  int calls = 0;
  panel->webview_load_begin_callback = [&](const std::string&) { ++calls; };
  panel->webview_load_completed_callback = [&](const std::string&, bool, const std::string&) { ++calls; };
  panel->LoadFromURL("http://127.0.0.1:1/");
  panel->EvaluateJavaScript("1");
  // A few frames pass before the checks, so that a callback put off to a later frame would be
  // counted as well.
  for (int i = 0; i < 5; ++i) eng.Step(1.0f / 60.0f);
  EXPECT_FALSE(panel->bWillShow);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(panel->webView(), nullptr);
  engine::Log::SetEcho(true);
}

}  // namespace
}  // namespace bd::test
