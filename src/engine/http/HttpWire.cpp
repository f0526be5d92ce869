/*
 * Turns a request into HTTP/1.1 bytes and parses the reply piece by piece. Feed appends new bytes
 * to buffer_ and runs a state machine over part_: the head decides how the body is framed, then
 * each part consumes what it can from the front of buffer_ and returns when it needs more. The
 * caller must report the end of the stream through Closed, because a body without a length ends
 * only there. Once the state is Done or Failed, further calls return it unchanged.
 */
#include "engine/http/HttpWire.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace bd::engine {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A header line may not carry another line inside it.
bool Clean(std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; }

}  // namespace

std::string HttpWire::FormatRequest(const HttpRequest& request, const HttpUrl& url) {
  std::string method = request.method.empty() ? "GET" : request.method;
  std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::string out = method + " " + url.target + " HTTP/1.1\r\n";
  // Port 80 is left out of Host: "localhost" on 80 is sent as "localhost", on 8080 as
  // "localhost:8080". An IPv6 host such as ::1 needs its brackets back in both forms.
  const bool defaultPort = url.port == 80;
  std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  out += "Host: " + (defaultPort ? host : url.Authority()) + "\r\n";
  bool hasAccept = false;
  for (const auto& [name, value] : request.headers) {
    // A header with an empty name or a line break in it is dropped without failing the request.
    if (name.empty() || !Clean(name) || !Clean(value)) continue;
    const std::string lower = AsciiLower(name);
    // Framing is ours to write: a caller's length or encoding could split the request in two.
    if (lower == "host" || lower == "content-length" || lower == "transfer-encoding" || lower == "connection") continue;
    if (lower == "accept") hasAccept = true;
    out += value.empty() ? name + ":\r\n" : name + ": " + value + "\r\n";
  }
  if (!hasAccept) out += "Accept: */*\r\n";
  // An empty POST still announces "Content-Length: 0", while a body set on a GET or HEAD is not
  // sent at all.
  if (method != "GET" && method != "HEAD") out += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  out += "\r\n";
  if (method != "GET" && method != "HEAD") out += request.body;
  return out;
}

// Returns the new state, so that a parsing step can store the reason and leave in one statement.
HttpReplyReader::State HttpReplyReader::Fail(std::string why) {
  error_ = std::move(why);
  return state_ = State::Failed;
}

// Without a full line buffer_ stays untouched, so a line split over two Feed calls is found whole
// by the later one.
bool HttpReplyReader::ReadLine(std::string& line) {
  size_t end = buffer_.find("\r\n");
  if (end == std::string::npos) return false;
  line = buffer_.substr(0, end);
  buffer_.erase(0, end + 2);
  return true;
}

// ReadHead stores names in lower case, so only the wanted name is folded here.
std::string HttpReplyReader::Header(std::string_view name) const {
  const std::string want = AsciiLower(name);
  for (const auto& [n, v] : headers_)
    if (n == want) return v;
  return {};
}

// Does nothing until the blank line after the headers has arrived. Reading is returned both for an
// incomplete head and for a parsed one; Feed tells them apart by part_ and the size of buffer_.
HttpReplyReader::State HttpReplyReader::ReadHead() {
  size_t end = buffer_.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (buffer_.size() > kMaxHead) return Fail("HTTP reply head too long");
    return State::Reading;
  }
  std::string_view head(buffer_.data(), end);
  // No line break means a head of just the status line: substr then takes all of it and the header
  // loop has nothing to do.
  size_t lineEnd = head.find("\r\n");
  std::string_view statusLine = head.substr(0, lineEnd);
  // "HTTP/1.x NNN reason"
  if (statusLine.substr(0, 7) != "HTTP/1." || statusLine.size() < 12 || statusLine[8] != ' ')
    return Fail("not an HTTP reply");
  // The length check above makes positions 9 to 11 readable. All three must be digits: "200" gives
  // 200, while "20x" stops from_chars early and fails.
  int status = 0;
  auto [ptr, ec] = std::from_chars(statusLine.data() + 9, statusLine.data() + 12, status);
  if (ec != std::errc() || ptr != statusLine.data() + 12 || status < 100 || status > 999) return Fail("bad HTTP status line");
  // Collected in a local first, so the headers of an interim reply never reach headers_.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    size_t e = rest.find("\r\n");
    std::string_view line = rest.substr(0, e);
    rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e + 2);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return Fail("bad HTTP header line");
    headers.emplace_back(AsciiLower(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
  }
  buffer_.erase(0, end + 4);
  // An interim reply (100 Continue and the like) is followed by the real one.
  if (status < 200) return ReadHead();
  status_ = status;
  headers_ = std::move(headers);
  const bool http10 = statusLine[7] == '0';
  const std::string connection = AsciiLower(Header("connection"));
  keepAlive_ = http10 ? connection.find("keep-alive") != std::string::npos : connection.find("close") == std::string::npos;
  const std::string encoding = AsciiLower(Header("transfer-encoding"));
  const std::string length = Header("content-length");
  // Replies without a body come first, because a HEAD reply may carry the Content-Length of a body
  // that is not sent. With left_ at 0, Feed finishes at once.
  if (head_ || status_ == 204 || status_ == 304) {
    part_ = Part::Fixed;
    left_ = 0;
  } else if (!encoding.empty()) {
    // Checked ahead of Content-Length, so chunked framing wins when both are present. Only the
    // exact value is accepted; "gzip, chunked" fails.
    if (encoding != "chunked") return Fail("unsupported transfer encoding " + encoding);
    part_ = Part::ChunkSize;
  } else if (!length.empty()) {
    size_t n = 0;
    auto [p, err] = std::from_chars(length.data(), length.data() + length.size(), n);
    // The whole value must be a number: "12a" leaves p short of the end and fails.
    if (err != std::errc() || p != length.data() + length.size()) return Fail("bad Content-Length");
    if (n > kMaxBody) return Fail("HTTP reply body too large");
    part_ = Part::Fixed;
    left_ = n;
  } else {
    part_ = Part::ToClose;
    framed_ = false;
  }
  return State::Reading;
}

HttpReplyReader::State HttpReplyReader::Feed(std::string_view bytes) {
  if (state_ != State::Reading) return state_;
  if (!bytes.empty()) started_ = true;
  buffer_.append(bytes);
  // One call may pass through several parts, since a single read can hold the head, the body and
  // the end.
  for (;;) {
    switch (part_) {
      case Part::Head: {
        const size_t before = buffer_.size();
        if (ReadHead() == State::Failed) return state_;
        // No progress means the head is incomplete. After an interim reply buffer_ has shrunk
        // though part_ is still Head, so the loop makes one more attempt before waiting.
        if (part_ == Part::Head && buffer_.size() == before) return state_;
        break;
      }
      case Part::Fixed: {
        // With 10 bytes left and 4 buffered, 4 are copied and 6 remain. Bytes beyond the body stay
        // in buffer_, which makes KeepAlive false.
        size_t take = std::min(left_, buffer_.size());
        body_.append(buffer_, 0, take);
        buffer_.erase(0, take);
        left_ -= take;
        if (left_ > 0) return state_;
        return state_ = State::Done;
      }
      case Part::ToClose:
        // The total is not known in advance, so the limit is tested before each append; the state
        // stays Reading until Closed.
        if (body_.size() + buffer_.size() > kMaxBody) return Fail("HTTP reply body too large");
        body_ += buffer_;
        buffer_.clear();
        return state_;
      case Part::ChunkSize: {
        std::string line;
        if (!ReadLine(line)) {
          if (buffer_.size() > kMaxHead) return Fail("bad chunk size line");
          return state_;
        }
        // A chunk extension after ';' is cut off: "1A;x=1" leaves "1A", which is 26 bytes in base
        // 16.
        std::string_view size = Trim(std::string_view(line).substr(0, line.find(';')));
        size_t n = 0;
        auto [p, err] = std::from_chars(size.data(), size.data() + size.size(), n, 16);
        if (size.empty() || err != std::errc() || p != size.data() + size.size()) return Fail("bad chunk size");
        // Testing n alone first keeps the sum from wrapping around on a huge size.
        if (n > kMaxBody || body_.size() + n > kMaxBody) return Fail("HTTP reply body too large");
        left_ = n;
        part_ = n == 0 ? Part::Trailer : Part::ChunkData;
        break;
      }
      case Part::ChunkData: {
        size_t take = std::min(left_, buffer_.size());
        body_.append(buffer_, 0, take);
        buffer_.erase(0, take);
        left_ -= take;
        if (left_ > 0) return state_;
        part_ = Part::ChunkDataEnd;
        break;
      }
      case Part::ChunkDataEnd:
        // The two bytes of the line break may arrive in separate reads.
        if (buffer_.size() < 2) return state_;
        if (buffer_.compare(0, 2, "\r\n") != 0) return Fail("bad chunk end");
        buffer_.erase(0, 2);
        part_ = Part::ChunkSize;
        break;
      // Trailer lines are read and discarded; the empty line ends the reply, so "0\r\n\r\n" is a
      // complete ending.
      case Part::Trailer: {
        std::string line;
        if (!ReadLine(line)) {
          if (buffer_.size() > kMaxHead) return Fail("HTTP trailer too long");
          return state_;
        }
        if (line.empty()) return state_ = State::Done;
        break;
      }
    }
  }
}

// Only a body that runs to the close is completed by it; a close in any other part, such as inside
// a chunk, fails the reply.
HttpReplyReader::State HttpReplyReader::Closed() {
  if (state_ != State::Reading) return state_;
  if (part_ == Part::ToClose) return state_ = State::Done;
  keepAlive_ = false;
  return Fail(started_ ? "connection closed before the whole reply" : "connection closed without a reply");
}

}  // namespace bd::engine
