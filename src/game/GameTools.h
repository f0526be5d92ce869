#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/RandomObject.h"

namespace bd::engine {
class GameObject;
}

namespace bd {

// Stateless helpers of the knife game: random draws, a weighted pick, a cyclic shuffle, integer
// range overlap, Unix time stamps with the UTC+8 day boundary and the balance text formats.
class GameTools {
 public:
  using Clock = std::chrono::system_clock;
  using LocalTime = std::chrono::local_time<std::chrono::seconds>;

  // --- random draws ---------------------------------------------------------------------------
  // Four bytes of the platform's cryptographic random source, little-endian, signed.
  static int32_t GetRandomSeed();
  // Uniform in [min, max], both ends included; a fresh generator with a cryptographic seed per
  // call. Gives min when max < min.
  static int GetRandomByTween(int min, int max);
  // The first draw of a fresh generator seeded with `seed`, in [min, max) (upper end excluded).
  // The same on every client and on the game server; see docs/seeded-draw.md.
  static int GetRandomByTween(int min, int max, int seed);
  // True at once when pr == max; else r uniform in [1, max] and r < pr.
  static bool GetRandomResult(int pr, int max);
  // Sattolo's shuffle in place: the result is one single cycle, no element keeps its place.
  static void GetDisorderBytes(std::span<int> a);
  // A text of a length uniform in [min, max], each character uniform over "0"-"9", "a"-"z".
  static std::string GetRandomString(int min, int max);

  // Weighted pick of `count` records. An absent list gives an absent result; count <= 0 or
  // count >= size gives back the very same list object. Otherwise the records of non-zero weight
  // are scored Weight + r + 1 (r uniform in [0, total weight)), ordered by score, highest first,
  // and the first `count` of them form a new list. Elements may be records derived from
  // RandomObject, or pointers / shared pointers to them.
  template <class E>
  static std::shared_ptr<std::vector<E>> GetRandomList(const std::shared_ptr<std::vector<E>>& list, int count);
  // The same over a plain vector, always a new one.
  template <class E>
  static std::vector<E> GetRandomList(const std::vector<E>& list, int count);

  // --- ranges (integer angles) -----------------------------------------------------------------
  // Ranges that merely touch do not overlap.
  static bool IsOverlap(int left1, int right1, int left2, int right2);
  // Touching counts as overlap.
  static bool IsOverlapPro(int left1, int right1, int left2, int right2);

  // --- time --------------------------------------------------------------------------------------
  // Current UTC time since 1970: whole seconds when bflag, else whole milliseconds; rounded to
  // the nearest, halves to even.
  static int64_t GetTimeStamp(bool bflag = true);
  static int64_t GetTimeStamp(bool bflag, Clock::time_point now);
  // Seconds since 1970 of the current moment, rounded down.
  static int64_t GetCurrentTimestamp();
  static int64_t ConvertToUnixTimestamp(Clock::time_point date);
  static Clock::time_point ConvertFromUnixTimestamp(int64_t seconds);
  // 1970-01-01 00:00:00 on the local wall clock (the device's zone then), plus the seconds.
  static LocalTime ConvertIntDateTime(int64_t seconds);
  // The Unix time of the most recent midnight at UTC+8.
  static int64_t GetTimeStampStart();
  static int64_t GetTimeStampStart(int64_t now);
  // UTC+8 calendar days from tp1 to tp2 (negative when tp2 lies on an earlier day).
  static int GetTimesDtDays(int64_t tp1, int64_t tp2);
  // t2 - t1, both decimal seconds; a text that is no decimal integer counts as 0.
  static std::chrono::seconds CompareTime(const std::string& t1, const std::string& t2);
  // Whether to show the rating prompt, from the player record's rating values.
  static bool ShouldUserScore();

  // --- texts -------------------------------------------------------------------------------------
  // Long balance format: "12,345", "1,235K", "123M" (half up on the first dropped digit).
  static std::string Numdispose(const std::string& num);
  // Short balance format: below 100000 unchanged, then cut (never rounded) to "987K", "12M", "3B".
  static std::string NumdisposeShort(const std::string& num);
  // Currency text: "$1,234.50", "-$0.25".
  static std::string MoneyString(double num);
  // dt seconds as "mm:ss" (minutes grow past two digits; a negative dt reads "00:00").
  static std::string TimeFormat2Power(int dt);
  // Rounded to two decimals, halves to even.
  static float FormatMoneyText(float money);

  // --- scene -------------------------------------------------------------------------------------
  // Destroys every child object of obj (at the end of the frame); nothing for an absent object.
  static void RemoveAllChildren(engine::GameObject* obj);

 private:
  // One uniform draw in [0, bound) per entry, from one fresh cryptographically seeded generator.
  static std::vector<int64_t> DrawScores(size_t n, int64_t bound);

  template <class E>
  static const RandomObject* AsRandomObject(const E& e) {
    if constexpr (std::is_base_of_v<RandomObject, E>) return &e;
    else return e ? &static_cast<const RandomObject&>(*e) : nullptr;
  }
  template <class E>
  static std::vector<E> Pick(const std::vector<E>& list, int count);
};

template <class E>
std::vector<E> GameTools::Pick(const std::vector<E>& list, int count) {
  std::vector<const E*> candidates;
  int64_t total = 0;
  for (const E& e : list) {
    const RandomObject* r = AsRandomObject(e);
    if (r && r->Weight != 0) {
      candidates.push_back(&e);
      total += r->Weight;
    }
  }
  // Negative weights could make the total non-positive; then every record draws 0.
  std::vector<int64_t> draws = DrawScores(candidates.size(), total);
  std::vector<std::pair<int64_t, const E*>> scored;
  scored.reserve(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i)
    scored.emplace_back(AsRandomObject(*candidates[i])->Weight + draws[i] + 1, candidates[i]);
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<E> out;
  for (size_t i = 0; i < scored.size() && out.size() < static_cast<size_t>(count); ++i) out.push_back(*scored[i].second);
  return out;
}

template <class E>
std::shared_ptr<std::vector<E>> GameTools::GetRandomList(const std::shared_ptr<std::vector<E>>& list, int count) {
  if (!list) return nullptr;
  if (count <= 0 || static_cast<size_t>(count) >= list->size()) return list;
  return std::make_shared<std::vector<E>>(Pick(*list, count));
}

template <class E>
std::vector<E> GameTools::GetRandomList(const std::vector<E>& list, int count) {
  if (count <= 0 || static_cast<size_t>(count) >= list.size()) return list;
  return Pick(list, count);
}

}  // namespace bd
