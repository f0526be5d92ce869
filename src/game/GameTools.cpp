/*
 * Supplies the game with random draws, time stamps and day counts, balance texts and a scene
 * clean-up. Most integer draws scale a 32-bit generator word to the wanted span by multiplying and
 * keeping the high half. Day counting first moves each time back to its UTC+8 midnight and then
 * compares the midnights; the rating prompt builds on that count. The formatters take decimal text
 * or numbers, and the two that shorten balance texts hand back input they cannot parse unchanged.
 */
#include "game/GameTools.h"

#include <sodium.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ctime>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "persistence/PlayerInfo.h"
#include "util/QString.h"
#include "util/SeededRandom.h"

namespace bd {

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kUtc8 = 28800;

// Division rounded to the nearest integer, halves to even (the platform's default rounding).
int64_t DivRoundHalfEven(int64_t value, int64_t divisor) {
  // C++ division truncates toward zero, so a negative remainder is moved to the floor form first.
  // For -7 / 2, q = -3 and r = -1 become q = -4 and r = 1; that is a tie, and the even -4 stays.
  int64_t q = value / divisor, r = value % divisor;
  if (r < 0) {  // floor division, so the remainder is in [0, divisor)
    --q;
    r += divisor;
  }
  if (2 * r > divisor || (2 * r == divisor && (q & 1) != 0)) ++q;
  return q;
}

// Uniform in [min, max] with one fresh generator draw; spans up to 2^32 fit the reduction.
int DrawInclusive(SeededRandom& rng, int min, int max) {
  if (max < min) return min;
  // Widened before subtracting, since the full int range would overflow an int. For [1, 6] the
  // span is 6, and a draw of 0x80000000 gives offset 3, so the result is 4.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min)) + 1;
  const uint64_t offset = (static_cast<uint64_t>(rng.NextBits()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

bool ParseInt64(const std::string& text, int64_t& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  // The whole text must be consumed, so spaces, a leading plus or trailing characters fail. A
  // failed call may still have written out: "12x" leaves 12 there, which is why callers reset it.
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e && !text.empty();
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "," before the last three digits of a digit text of 4 to 6 digits.
std::string GroupLastThree(const std::string& digits) {
  if (digits.size() <= 3) return digits;
  return digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3);
}

// Adding the offset before the modulo gives the seconds since midnight at UTC+8. For t = 100000
// that is 128800 % 86400 = 42400, so the day starts at 57600.
int64_t DayStart(int64_t t) { return std::llabs(t - ((t + kUtc8) % kDay)); }

}  // namespace

// --- random draws ------------------------------------------------------------------------------

int32_t GameTools::GetRandomSeed() {
  unsigned char b[4];
  randombytes_buf(b, sizeof b);
  uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
               (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(u);
}

int GameTools::GetRandomByTween(int min, int max) {
  SeededRandom rng(GetRandomSeed());
  return DrawInclusive(rng, min, max);
}

int GameTools::GetRandomByTween(int min, int max, int seed) { return SeededDraw(min, max, seed); }

bool GameTools::GetRandomResult(int pr, int max) {
  // Without this shortcut, pr equal to max would lose whenever the draw came out as max, because
  // the comparison below is strict.
  if (pr == max) return true;
  return GetRandomByTween(1, max) < pr;
}

void GameTools::GetDisorderBytes(std::span<int> a) {
  const size_t n = a.size();
  if (n < 2) return;
  auto ns = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // Folds the upper half of the clock value into the lower, so both halves take part in the 32-bit
  // seed.
  SeededRandom rng(static_cast<int32_t>(static_cast<uint64_t>(ns) ^ (static_cast<uint64_t>(ns) >> 32)));
  for (size_t i = 1; i < n; ++i) {
    // j in [i, n - 1], never i - 1: every element moves (Sattolo).
    size_t j = static_cast<size_t>(rng.Range(static_cast<int32_t>(i), static_cast<int32_t>(n)));
    std::swap(a[i - 1], a[j]);
  }
}

std::string GameTools::GetRandomString(int min, int max) {
  min = std::max(0, min);
  max = std::max(max, min);
  // Range excludes its upper end, hence max + 1. At the largest int that sum would overflow, so
  // the length is then simply max.
  const int len = max < std::numeric_limits<int>::max() ? engine::Random::Range(min, max + 1) : max;
  std::string& sb = QString::GetShareStringBuilder();
  for (int i = 0; i < len; ++i) {
    int v = engine::Random::Range(0, 36);
    sb.push_back(v < 10 ? static_cast<char>('0' + v) : static_cast<char>('a' + (v - 10)));
  }
  // Returned by value, so the caller gets a copy that later use of the shared builder cannot
  // change.
  return sb;
}

std::vector<int64_t> GameTools::DrawScores(size_t n, int64_t bound) {
  std::vector<int64_t> out(n, 0);
  // A bound of zero or less leaves every score 0; a negative one would turn into a huge unsigned
  // factor below. The 64-bit product has room for bounds up to 2^32.
  if (bound <= 0) return out;
  SeededRandom rng(GetRandomSeed());
  for (auto& v : out) v = static_cast<int64_t>((static_cast<uint64_t>(rng.NextBits()) * static_cast<uint64_t>(bound)) >> 32);
  return out;
}

// --- ranges ------------------------------------------------------------------------------------

bool GameTools::IsOverlap(int left1, int right1, int left2, int right2) { return left1 < right2 && left2 < right1; }
bool GameTools::IsOverlapPro(int left1, int right1, int left2, int right2) {
  return right1 >= left2 && right2 >= left1;
}

// --- time --------------------------------------------------------------------------------------

int64_t GameTools::GetTimeStamp(bool bflag) { return GetTimeStamp(bflag, Clock::now()); }

// Rounds where GetCurrentTimestamp floors, so the two can differ by one: 1.6 s after the epoch
// gives 2 here and 1 there.
int64_t GameTools::GetTimeStamp(bool bflag, Clock::time_point now) {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return DivRoundHalfEven(ns, bflag ? 1'000'000'000 : 1'000'000);
}

int64_t GameTools::GetCurrentTimestamp() { return ConvertToUnixTimestamp(Clock::now()); }

int64_t GameTools::ConvertToUnixTimestamp(Clock::time_point date) {
  // Floor also holds before 1970: half a second before the epoch gives -1, where a truncating cast
  // would give 0.
  return std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
}

GameTools::Clock::time_point GameTools::ConvertFromUnixTimestamp(int64_t seconds) {
  return Clock::time_point(std::chrono::seconds(seconds));
}

GameTools::LocalTime GameTools::ConvertIntDateTime(int64_t seconds) {
  std::time_t epoch = 0;
  std::tm local{};
  localtime_r(&epoch, &local);
  // The zone offset is the one in force at the epoch, whatever the value of seconds. It is
  // therefore the same for each call in a given zone, and subtracting two results cancels it.
  return LocalTime(std::chrono::seconds(static_cast<int64_t>(local.tm_gmtoff) + seconds));
}

int64_t GameTools::GetTimeStampStart() { return GetTimeStampStart(GetCurrentTimestamp()); }
int64_t GameTools::GetTimeStampStart(int64_t now) { return DayStart(now); }

int GameTools::GetTimesDtDays(int64_t tp1, int64_t tp2) {
  // Compares day starts, not the times themselves: 143999 and 144000 are one second apart, but
  // their days start at 57600 and 144000, which counts as 1 day.
  auto d = ConvertIntDateTime(DayStart(tp2)) - ConvertIntDateTime(DayStart(tp1));
  return static_cast<int>(std::nearbyint(static_cast<double>(d.count()) / static_cast<double>(kDay)));
}

std::chrono::seconds GameTools::CompareTime(const std::string& t1, const std::string& t2) {
  int64_t a = 0, b = 0;
  if (!ParseInt64(t1, a)) a = 0;
  if (!ParseInt64(t2, b)) b = 0;
  return ConvertIntDateTime(b) - ConvertIntDateTime(a);
}

bool GameTools::ShouldUserScore() {
  const int a = PlayerInfo::UserScore();
  if (a > 4) return false;
  // The value -1 is kept out of this test because it has a waiting time of its own: one day,
  // against four days for 1 to 4.
  if (a <= 0 && a != -1) return true;
  int64_t last = 0;
  // An unreadable time counts as 1970, so either wait is long over and the prompt is due.
  if (!ParseInt64(PlayerInfo::UserScoreTime(), last)) last = 0;
  const int days = GetTimesDtDays(last, GetTimeStamp(true));
  return a == -1 ? days >= 1 : days >= 4;
}

// --- texts -------------------------------------------------------------------------------------

std::string GameTools::Numdispose(const std::string& num) {
  // A sign is kept in front; the digits are formatted on their own.
  if (!num.empty() && num[0] == '-') return AllDigits(num.substr(1)) ? "-" + Numdispose(num.substr(1)) : num;
  if (!AllDigits(num)) return num;
  static const char* const kSuffix[] = {"K", "M", "B", "T", "aa", "ab", "ac", "ad"};
  const size_t len = num.size();
  if (len < 4) return num;
  if (len <= 6) return GroupLastThree(num);
  // Keeps 3 to 5 leading digits and drops the rest in groups of three, one suffix step per group
  // beyond the first. "1234567" has head 1234 and k = 0; the next digit, 5, rounds it up to
  // "1,235K". "123456789" has head 123 and k = 1, giving "123M".
  const size_t headLen = (len - 6) % 3 + 3;
  const size_t k = (len - 6) / 3;
  if (k >= std::size(kSuffix)) return num;  // beyond the last suffix: the plain digits
  int64_t head = 0;
  std::from_chars(num.data(), num.data() + headLen, head);
  if (num[headLen] > '4') ++head;
  return GroupLastThree(std::to_string(head)) + kSuffix[k];
}

std::string GameTools::NumdisposeShort(const std::string& num) {
  // A fraction takes no part: the cut works on the whole-number digits.
  std::string digits = num.substr(0, num.find('.'));
  if (!AllDigits(digits)) return num;
  int64_t x = 0;
  // Digits too large for 64 bits come back as given, as do values from 10^12 up at the end.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), x).ec != std::errc()) return num;
  if (x < 100'000) return num;
  if (x < 1'000'000) return digits.substr(0, digits.size() - 3) + "K";
  if (x < 1'000'000'000) return digits.substr(0, digits.size() - 6) + "M";
  if (x < 1'000'000'000'000) return digits.substr(0, digits.size() - 9) + "B";
  return num;
}

std::string GameTools::MoneyString(double num) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", std::fabs(num));
  std::string text = buf;
  const size_t dot = text.find('.');
  std::string whole = text.substr(0, dot);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: in "1234" that is
    // before the 2.
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(whole[i]);
  }
  // Looks at the rounded text, so -0.001 reads "$0.00" and not "-$0.00".
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return std::string(num < 0 && !zero ? "-$" : "$") + grouped + text.substr(dot);
}

std::string GameTools::TimeFormat2Power(int dt) {
  if (dt < 0) dt = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", dt / 60, dt % 60);
  return buf;
}

float GameTools::FormatMoneyText(float money) {
  // Scaled in double to keep the float's digits exact enough for the tie rule: 0.125 becomes 12.5,
  // rounds to 12 and gives 0.12.
  return static_cast<float>(std::nearbyint(static_cast<double>(money) * 100.0) / 100.0);
}

// --- scene -------------------------------------------------------------------------------------

void GameTools::RemoveAllChildren(engine::GameObject* obj) {
  if (!obj || !obj->IsAlive()) return;
  // Walks a copy of the child list, so the loop stays valid even if destroying a child changes the
  // original.
  for (engine::Transform* child : std::vector<engine::Transform*>(obj->transform()->children()))
    engine::Destroy(child->gameObject());
}

}  // namespace bd
