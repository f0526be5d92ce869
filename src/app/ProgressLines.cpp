/*
 * Turns a JSON milestone into one readable line by matching its event name against a chain of
 * fixed cases. Small helpers fetch fields as text, format dollars, and word the scene and
 * settlement cases. Nothing is kept between calls, and an event without a case gives no line.
 */
#include "app/ProgressLines.h"

#include <cstdio>

namespace bd {

namespace {

using Json = nlohmann::ordered_json;

// A missing key gives an empty string, a string its bare content, and other values their JSON
// form, so a score of 120 reads 120.
std::string Text(const Json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string Money(double dollars) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "$%.2f", dollars);
  return buf;
}

std::string SceneLine(const std::string& name) {
  if (name == "LoadingScene") return "Starting: version check, log-in, configuration";
  if (name == "HomeScene") return "Home screen";
  if (name == "GameScene") return "Game scene";
  return "Scene " + name;
}

std::string SettlementLine(const std::string& type) {
  if (type == "vectory") return "Settlement: you won";
  if (type == "failure") return "Settlement: you lost";
  // Reached for every type but the two above, an absent one included.
  return "Settlement: waiting for the rival's score";
}

}  // namespace

std::optional<std::string> ProgressLines::For(const Json& e) {
  if (!e.is_object()) return std::nullopt;
  const std::string event = Text(e, "event");
  if (event == "scene") return SceneLine(Text(e, "name"));
  if (event == "startup_failed") return "The server refused the start-up (code " + Text(e, "code") + ")";
  if (event == "connection_lost") return "Connection to the game server lost";
  if (event == "guide") {
    return Text(e, "step") == "welcome" ? std::string("New player: the guide starts")
                                        : std::string("Guide: pick a name and a head");
  }
  if (event == "profile_done") return std::string("Profile set: into the tutorial room");
  if (event == "profile_saved") return std::string("Name and head saved");
  if (event == "matched") return "Matched: game " + Text(e, "game_id") + " in room " + Text(e, "room");
  if (event == "game_end") return "Game over (" + Text(e, "reason") + "): score " + Text(e, "score");
  if (event == "settlement") return SettlementLine(Text(e, "type"));
  if (event == "balance")
    return "Balance: " + Text(e, "gold") + " gold, " + Money(e.value("money", 0.0));
  // Other practice steps match no later case and end without a line.
  if (event == "practice" && Text(e, "step") == "start") return std::string("Practice game: no fee, no rating");
  if (event == "practice_end")
    return "Practice score " + Text(e, "score") + (e.value("new_best", false) ? ", a new best" : ", best " + Text(e, "best"));
  if (event == "summary")
    return "Practice: " + Text(e, "games") + " games played";
  if (event == "bot_done") {
    // A positive practice count takes precedence, so the match count is then not mentioned.
    if (e.value("practice_games", 0) > 0) return "Bot done: " + Text(e, "practice_games") + " practice games";
    const std::string n = Text(e, "matches");
    // The count is compared as text: 1 gives the singular, 0 or a missing count the plural.
    return "Bot done: " + n + (n == "1" ? " match (" : " matches (") + Text(e, "reason") + ")";
  }
  if (event == "quit") return std::string("Quit");
  return std::nullopt;
}

}  // namespace bd
