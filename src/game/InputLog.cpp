/*
 * Converts a game's recorded steps to one line of text and back. Encoding assumes a well-formed
 * log and checks nothing. Decoding moves a single cursor, `at`, from left to right through
 * version, end step, throws and optional holds, and returns an error at the first thing that
 * breaks a rule. The end step comes before the throws and holds because both are checked against
 * it.
 */
#include "game/InputLog.h"

namespace bd {
namespace {

// A decimal number of at most nine digits, no sign, no leading zero; advances `at`.
bool ReadNumber(std::string_view text, size_t& at, int& out) {
  size_t start = at;
  long long value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // Nine digits give at most 999999999, which fits an int, so the cast below loses nothing.
    if (at - start >= 9) return false;
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == start) return false;
  // "0" passes and "007" fails, so a value has one accepted spelling.
  if (text[start] == '0' && at - start > 1) return false;
  out = static_cast<int>(value);
  return true;
}

bool Expect(std::string_view text, size_t& at, std::string_view word) {
  if (text.substr(at, word.size()) != word) return false;
  at += word.size();
  return true;
}

InputLogDecoding Fail(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

std::string EncodeInputLog(const InputLog& log) {
  std::string out = "v1;e=" + std::to_string(log.endStep) + ";t=";
  int previous = 0;
  for (size_t i = 0; i < log.throws.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(log.throws[i] - previous);
    previous = log.throws[i];
  }
  // The field is left out when there are no holds, since the decoder refuses an empty one.
  if (!log.holds.empty()) {
    out += ";h=";
    for (size_t i = 0; i < log.holds.size(); ++i) {
      if (i) out += ',';
      out += std::to_string(log.holds[i].start) + "+" + std::to_string(log.holds[i].length);
    }
  }
  return out;
}

InputLogDecoding DecodeInputLog(std::string_view text) {
  if (text.size() > InputLog::kMaxTextBytes) return Fail("input log is longer than " + std::to_string(InputLog::kMaxTextBytes) + " bytes");
  size_t at = 0;
  if (!Expect(text, at, "v")) return Fail("input log does not start with a version");
  int version = 0;
  if (!ReadNumber(text, at, version)) return Fail("input log version is not a number");
  if (version != InputLog::kVersion) return Fail("input log version " + std::to_string(version) + " is not known");
  InputLog log;
  if (!Expect(text, at, ";e=") || !ReadNumber(text, at, log.endStep)) return Fail("input log lacks its end step");
  if (log.endStep > InputLog::kMaxSteps) return Fail("input log ends past the longest possible game");
  if (!Expect(text, at, ";t=")) return Fail("input log lacks its throws");
  int step = 0;
  while (at < text.size() && text[at] != ';') {
    // No comma is wanted before the first throw; a trailing comma fails at the number that has to
    // follow it.
    if (!log.throws.empty() && !Expect(text, at, ",")) return Fail("input log throws are not comma-separated numbers");
    int delta = 0;
    if (!ReadNumber(text, at, delta)) return Fail("input log throw is not a number");
    if (delta < 1) return Fail("input log has two throws at one step");
    if (log.throws.size() >= InputLog::kMaxThrows) return Fail("input log has too many throws");
    // Cannot overflow: step is at most 36000 here and delta at most 999999999.
    step += delta;
    if (step > log.endStep) return Fail("input log throws past its end step");
    log.throws.push_back(step);
  }
  if (at < text.size()) {
    if (!Expect(text, at, ";h=")) return Fail("input log has an unknown field");
    int end = -1;
    while (at < text.size()) {
      if (!log.holds.empty() && !Expect(text, at, ",")) return Fail("input log holds are not comma-separated runs");
      InputLog::Hold h;
      if (!ReadNumber(text, at, h.start) || !Expect(text, at, "+") || !ReadNumber(text, at, h.length))
        return Fail("input log hold is not <start>+<length>");
      // `end` is the first step after the previous run: 10+5 covers steps 10 to 14 and leaves 15,
      // so the next run may start at 16 but not at 15. The initial -1 lets the first run begin at
      // step 0.
      if (h.length < 1 || h.start <= end || h.start + h.length - 1 > log.endStep)
        return Fail("input log holds overlap, touch or run past the end");
      if (log.holds.size() >= InputLog::kMaxHolds) return Fail("input log has too many holds");
      end = h.start + h.length;
      log.holds.push_back(h);
    }
    if (log.holds.empty()) return Fail("input log has an empty hold field");
  }
  return {std::move(log), {}};
}

}  // namespace bd
