#pragma once
#include <string>
#include <vector>

namespace bd::engine {

// What the desktop web view shows of an HTML page: its title, its text blocks (headings and
// paragraphs, without the link texts) and its links with absolute addresses. Scripts and styles
// are skipped; nothing of the page is ever run.
class WebViewPage {
 public:
  struct Link {
    std::string label;
    std::string href;  // absolute
  };

  std::string title;
  std::vector<std::string> texts;
  std::vector<Link> links;

  // Reads at most `maxBytes` of the document; links are resolved against `address`.
  static WebViewPage Parse(const std::string& html, const std::string& address, size_t maxBytes = 1 << 20);
  // "&amp;", "&lt;", "&#39;", "&#x2F;", ... decoded; unknown entities stay as written.
  static std::string DecodeEntities(const std::string& text);

  const Link* FindLink(const std::string& label) const;
};

}  // namespace bd::engine
