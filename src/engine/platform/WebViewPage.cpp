/*
 * Turns an HTML document into a title, text blocks and links in one left-to-right scan, without
 * building a tree. Parse sends the text between tags to one of three raw buffers, depending on
 * whether a title or an anchor is open, and the tags decide when a buffer is finished. Entities
 * are decoded and white space collapsed only then, so text split by inline tags is cleaned as one
 * piece. When a tag or script is never closed, the scan stops and keeps what it has gathered.
 */
#include "engine/platform/WebViewPage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "engine/platform/WebViewAddress.h"
#include "engine/render/Utf8.h"

namespace bd::engine {

namespace {

// The cast to unsigned char matters: tolower is undefined for the negative values that bytes above
// 127 have where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// White space runs become one space; the ends are trimmed.
std::string Collapse(const std::string& s) {
  std::string out;
  bool space = false;
  for (unsigned char c : s) {
    if (std::isspace(c)) {
      // A space is only noted here and written before the next visible character, so a trailing
      // run never reaches the output.
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += static_cast<char>(c);
  }
  return out;
}

// The value of attribute `name` inside the text of a start tag ("a href=... id=..."), or empty.
std::string Attribute(std::string_view tag, std::string_view name) {
  size_t i = 0;
  // Skip the tag name.
  while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
  // Returns the first attribute whose lowercased name equals `name`, so callers must pass `name`
  // in lower case.
  while (i < tag.size()) {
    while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '/')) ++i;
    size_t nameStart = i;
    while (i < tag.size() && tag[i] != '=' && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string attr = Lower(tag.substr(nameStart, i - nameStart));
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        char q = tag[i++];
        size_t end = tag.find(q, i);
        // Without a closing quote the value takes the rest of the tag.
        if (end == std::string_view::npos) end = tag.size();
        value = std::string(tag.substr(i, end - i));
        i = end + 1;
      } else {
        size_t start = i;
        while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        value = std::string(tag.substr(start, i - start));
      }
    }
    if (attr == name) return value;
    if (attr.empty() && i < tag.size()) ++i;
  }
  return {};
}

// Expects a lowercase name. Other tags leave the current block running, so "a<b>c</b>" stays the
// single text "ac".
bool IsBlockTag(const std::string& name) {
  static const char* kBlocks[] = {"p",  "div", "h1", "h2", "h3",  "h4",    "h5",      "h6",     "br", "li",
                                  "ul", "ol",  "tr", "td", "table", "section", "article", "header", "footer",
                                  "body", "form", "hr"};
  for (const char* b : kBlocks)
    if (name == b) return true;
  return false;
}

}  // namespace

// Output is never scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
std::string WebViewPage::DecodeEntities(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    size_t semi = text.find(';', i);
    if (semi == std::string::npos || semi - i > 10) {
      out += text[i++];
      continue;
    }
    std::string name = text.substr(i + 1, semi - i - 1);
    std::string decoded;
    if (name == "amp") decoded = "&";
    else if (name == "lt") decoded = "<";
    else if (name == "gt") decoded = ">";
    else if (name == "quot") decoded = "\"";
    else if (name == "apos") decoded = "'";
    else if (name == "nbsp") decoded = " ";
    else if (name.size() > 1 && name[0] == '#') {
      uint32_t cp = 0;
      bool hex = name[1] == 'x' || name[1] == 'X';
      bool ok = name.size() > (hex ? 2u : 1u);
      for (size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
        char c = name[k];
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : hex && std::isxdigit(static_cast<unsigned char>(c))
                    ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                    : -1;
        // The range is tested before multiplying, so cp * 16 + 15 still fits in 32 bits. "&#x2F;"
        // gives 2, then 2 * 16 + 15 = 47, a slash.
        if (d < 0 || cp > 0x10FFFF) ok = false;
        else cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      }
      // Zero, surrogates and values past 0x10FFFF leave `decoded` empty.
      if (ok && cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) Utf8::Append(decoded, cp);
    }
    // Empty means not understood: only the ampersand is copied, and the scan resumes right after
    // it.
    if (decoded.empty()) {
      out += text[i++];
      continue;
    }
    out += decoded;
    i = semi + 1;
  }
  return out;
}

WebViewPage WebViewPage::Parse(const std::string& htmlIn, const std::string& address, size_t maxBytes) {
  // The cut may fall inside a tag; the search for '>' then fails and ends the scan.
  const std::string_view html(htmlIn.data(), std::min(htmlIn.size(), maxBytes));
  WebViewPage page;
  std::string block, title, label, href;
  bool inTitle = false, inLink = false;
  // Blocks holding only white space are dropped, so adjacent or nested block tags add no empty
  // texts.
  auto endBlock = [&] {
    std::string t = Collapse(DecodeEntities(block));
    if (!t.empty()) page.texts.push_back(std::move(t));
    block.clear();
  };
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      size_t next = html.find('<', i);
      if (next == std::string_view::npos) next = html.size();
      std::string_view run = html.substr(i, next - i);
      if (inTitle) title.append(run);
      else if (inLink) label.append(run);
      else block.append(run);
      i = next;
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    size_t close = html.find('>', i);
    if (close == std::string_view::npos) break;
    std::string_view tag = html.substr(i + 1, close - i - 1);
    i = close + 1;
    const bool endTag = !tag.empty() && tag[0] == '/';
    std::string_view body = endTag ? tag.substr(1) : tag;
    // The name also ends at a slash, so "<br/>" gives "br".
    size_t nameEnd = 0;
    while (nameEnd < body.size() && !std::isspace(static_cast<unsigned char>(body[nameEnd])) && body[nameEnd] != '/')
      ++nameEnd;
    const std::string name = Lower(body.substr(0, nameEnd));
    // Script and style contents are jumped over as raw text, because a '<' inside them would
    // otherwise be read as a tag.
    if (!endTag && (name == "script" || name == "style")) {
      const std::string closing = "</" + name;
      size_t at = i;
      for (;;) {
        at = html.find("</", at);
        if (at == std::string_view::npos) break;
        if (Lower(html.substr(at, closing.size())) == closing) break;
        at += 2;
      }
      if (at == std::string_view::npos) break;
      size_t gt = html.find('>', at);
      i = gt == std::string_view::npos ? html.size() : gt + 1;
      continue;
    }
    if (name == "title") {
      inTitle = !endTag;
    } else if (name == "a") {
      if (!endTag) {
        inLink = true;
        label.clear();
        href = DecodeEntities(Attribute(body, "href"));
      } else if (inLink) {
        inLink = false;
        // A link whose text is empty after cleaning is not listed. A label without an address goes
        // back to the block raw, since endBlock decodes it later and decoding here as well would
        // do it twice.
        std::string text = Collapse(DecodeEntities(label));
        // An anchor without an address is plain text.
        if (href.empty()) block += " " + label;
        else if (!text.empty()) page.links.push_back({text, WebViewAddress::Resolve(address, href)});
      }
    } else if (IsBlockTag(name)) {
      // Inside a link a block tag is ignored, so the text before the link and the text after it
      // can share a block.
      if (!inLink) endBlock();
    }
  }
  // Text after the last block tag is still pending, also when the scan broke off early.
  endBlock();
  page.title = Collapse(DecodeEntities(title));
  return page;
}

// The match is exact and case-sensitive, and the first of several equal labels wins. The pointer
// leads into `links`, so it is good only until that vector changes or the page is destroyed.
const WebViewPage::Link* WebViewPage::FindLink(const std::string& label) const {
  for (const Link& l : links)
    if (l.label == label) return &l;
  return nullptr;
}

}  // namespace bd::engine
