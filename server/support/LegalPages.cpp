/*
 * Builds two fixed HTML pages and serves them over HTTP. Mount asks Terms and Privacy for their
 * text, each of which wraps its sections in the shared Page frame once and keeps the result, and
 * Serve registers a GET handler that sends that stored string. Requests therefore build nothing
 * and share constant data without a lock.
 */
#include "support/LegalPages.h"

namespace bd::server {
namespace {

// One page: a title and the body's sections, inline style only (the page loads nothing else).
std::string Page(const std::string& title, const std::string& body) {
  // Title and body are inserted as they stand, with no escaping, so callers must pass finished
  // HTML: a literal ampersand has to be written as an entity. The title appears twice, in the
  // browser's title and as the heading.
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + title + " - Bladeduel</title><style>"
         "body{margin:0;padding:24px;background:#141A33;color:#fff;font:17px/1.5 'DejaVu Sans',sans-serif}"
         "main{max-width:720px;margin:0 auto}h1{font-size:28px}h2{font-size:20px;margin-top:28px}"
         "p,li{color:#AEB6D9}</style></head><body><main><h1>" + title + "</h1>\n" + body +
         "</main></body></html>\n";
}

// The handler keeps a reference to html, not a copy, so the string must live as long as the server
// can answer. The function-local statics behind Terms and Privacy meet this; a temporary would
// dangle once Serve returned.
void Serve(httplib::Server& server, const char* path, const std::string& html) {
  server.Get(path, [&html](const httplib::Request&, httplib::Response& res) {
    // Tells the browser to keep to the declared content type instead of guessing one.
    res.set_header("X-Content-Type-Options", "nosniff");
    // Blocks scripts, images, fonts and other loads, and permits inline style because Page puts
    // its rules in a style element. Without that permission the page would show unstyled; a page
    // that gains an image or script needs this policy widened too.
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    res.set_content(html, "text/html; charset=utf-8");
  });
}

}  // namespace

// The static is built on the first call, which C++ makes safe across threads, and later calls
// return the same string.
const std::string& LegalPages::Terms() {
  static const std::string html = Page("Terms of Service",
      "<p>These terms apply to the Bladeduel game and to the game server you play on.</p>"
      "<h2>The game</h2><p>Bladeduel is a game of skill: both players of a match throw at the same "
      "wheels, and the higher score wins. Chance plays no part in who wins.</p>"
      "<h2>Entry fees and rewards</h2><p>A room shows its entry fee and its reward before you enter. "
      "The fee is taken when a match begins; the reward is paid to the winner when the match is "
      "settled. A match whose score is not sent in time is lost.</p>"
      "<h2>Fair play</h2><ul><li>One account per person.</li><li>No tools that play for you or "
      "change the game.</li><li>Accounts that break these rules may be closed and their matches "
      "voided.</li></ul>"
      "<h2>Money rooms</h2><p>Money rooms are open only where the law allows them; the app checks "
      "your region before you enter one. Deposits and withdrawals follow the rules shown on their "
      "screens.</p>"
      "<h2>Changes</h2><p>These terms may change; the version on this server is the one that applies.</p>");
  return html;
}

const std::string& LegalPages::Privacy() {
  static const std::string html = Page("Privacy Policy",
      "<p>This page says what the game keeps about you and why.</p>"
      "<h2>What is kept</h2><ul><li>Your player id, nickname, head picture and, if you save your "
      "account, your e-mail address and a hash of your password.</li><li>Your balances, matches, "
      "scores, deposits and withdrawals.</li><li>A device identifier, the device's name and system "
      "version, and the country of your device when you enter a money room.</li><li>Game events "
      "(screens reached, matches played) for the game's own statistics.</li></ul>"
      "<h2>What it is used for</h2><p>To run your account and your matches, to pay rewards, to "
      "keep play fair, and to improve the game. Nothing is sold.</p>"
      "<h2>Your choices</h2><p>You can change your nickname and head picture in the menu at any "
      "time. To have your account removed, write to support from the menu's contact button.</p>");
  return html;
}

// Calling both getters here builds the pages at mounting time, so the first visitor does not wait
// for it.
void LegalPages::Mount(httplib::Server& server) {
  Serve(server, kTermsPath, Terms());
  Serve(server, kPrivacyPath, Privacy());
}

}  // namespace bd::server
