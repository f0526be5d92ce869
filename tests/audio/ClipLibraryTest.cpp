/*
 * Checks the clips that ClipLibrary hands out by name and the AudioClip objects behind them. A
 * synthesised clip knows its length from the start, but its samples are made when data() is first
 * called, or ahead of that on a worker through Prepare(). The library is shared by all tests in
 * the process, and Clear() empties it, so a test that needs a clip not yet made, or that adds its
 * own, calls it. The last tests build AudioClip directly, with small recipes and sample lists, to
 * check how samples are made, fitted and waited for.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/ClipSynth.h"
#include "engine/platform/Log.h"

namespace bd::engine {
namespace {

// What one synthesised clip must be: its length in seconds, and whether it is played in a loop,
// which decides how its end is checked.
struct ClipCase {
  const char* name;
  float length;
  bool loops;
};

class SynthesisedClip : public ::testing::TestWithParam<ClipCase> {};

// The length may be off by one sample's duration, as a clip holds a whole number of samples.
TEST_P(SynthesisedClip, HasItsLengthAndAudibleCleanSamples) {
  AudioClipPtr clip = ClipLibrary::Get(GetParam().name);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), GetParam().name);
  EXPECT_EQ(clip->frequency(), ClipSynth::kRate);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_NEAR(clip->length(), GetParam().length, 1.0f / ClipSynth::kRate);
  EXPECT_EQ(static_cast<size_t>(clip->samples()), clip->data().size());

  // Peak and root mean square are both needed: a single spike would meet the peak limit in a clip
  // that is otherwise silent. The sum is a double so that small squares are not lost as it grows.
  double sumSq = 0;
  float peak = 0;
  for (float v : clip->data()) {
    // This must come before the peak is updated: std::max(peak, NaN) returns peak, so a NaN sample
    // would slip past the peak limits.
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
    sumSq += static_cast<double>(v) * v;
  }
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.3f);
  EXPECT_GT(std::sqrt(sumSq / static_cast<double>(clip->data().size())), 0.01) << "nearly silent";

  const auto& d = clip->data();
  if (GetParam().loops) {
    // Played in a loop, the jump from the last sample to the first is no bigger than any step
    // inside the clip: no click at the seam.
    float maxStep = 0;
    // The largest step between neighbours is the clip's own measure of a normal jump, so the seam
    // is judged against it and not against a fixed number.
    for (size_t i = 1; i < d.size(); ++i) maxStep = std::max(maxStep, std::fabs(d[i] - d[i - 1]));
    EXPECT_LE(std::fabs(d.front() - d.back()), maxStep);
  } else {
    // An effect fades to silence, so it stops without a click.
    EXPECT_LT(std::fabs(d.back()), 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Audio, SynthesisedClip,
                         ::testing::Values(ClipCase{ClipLibrary::kThrow, 0.18f, false},
                                           ClipCase{ClipLibrary::kWoodHit, 0.12f, false},
                                           ClipCase{ClipLibrary::kLastHit, 0.5f, false},
                                           ClipCase{ClipLibrary::kKnifeClash, 0.25f, false},
                                           ClipCase{ClipLibrary::kBomb, 0.9f, false},
                                           ClipCase{ClipLibrary::kStar, 0.6f, false},
                                           ClipCase{ClipLibrary::kButtonClick, 0.06f, false},
                                           ClipCase{ClipLibrary::kBossStart, 1.6f, false},
                                           ClipCase{ClipLibrary::kBossEnd, 1.6f, false},
                                           ClipCase{ClipLibrary::kLevelFailed, 1.4f, false},
                                           ClipCase{ClipLibrary::kMusicHome, 9.6f, true},
                                           ClipCase{ClipLibrary::kMusicGame, 8.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Holding on to the first clip keeps its memory in use, so the second cannot get the same address
// and the pointer comparison means something. Equal samples under a new id show that synthesis
// gives the same result each time.
TEST(ClipLibrary, MakesAClipOnceAndTheSameSamplesAgainAfterClear) {
  AudioClipPtr a = ClipLibrary::Get(ClipLibrary::kStar);
  EXPECT_EQ(ClipLibrary::Get(ClipLibrary::kStar), a);
  ClipLibrary::Clear();
  AudioClipPtr b = ClipLibrary::Get(ClipLibrary::kStar);
  EXPECT_NE(b, a);
  EXPECT_NE(b->id(), a->id());
  EXPECT_EQ(b->data(), a->data());
}

// Every name the synthesiser knows must be found through the library too, or a clip could exist
// that no caller can get.
TEST(ClipLibrary, EverySynthesisedNameIsListedAndDistinct) {
  auto names = ClipLibrary::Names();
  EXPECT_GE(names.size(), 12u);
  for (std::string_view n : ClipSynth::Names()) EXPECT_TRUE(ClipLibrary::Has(n)) << n;
  // No two effects are the same sound under another name.
  EXPECT_NE(ClipLibrary::Get(ClipLibrary::kWoodHit)->data(), ClipLibrary::Get(ClipLibrary::kLastHit)->data());
  EXPECT_NE(ClipLibrary::Get(ClipLibrary::kBossStart)->data(), ClipLibrary::Get(ClipLibrary::kBossEnd)->data());
}

// An unknown name must not throw or return a silent clip: the caller gets null, and the error
// names the clip that was asked for.
TEST(ClipLibrary, UnknownNameGivesNullAndAnError) {
  std::string logged;
  int sink = Log::AddSink([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) logged = std::string(text);
  });
  EXPECT_EQ(ClipLibrary::Get("no_such_clip"), nullptr);
  Log::RemoveSink(sink);
  EXPECT_NE(logged.find("no_such_clip"), std::string::npos);
  EXPECT_FALSE(ClipLibrary::Has("no_such_clip"));
}

// Adding under a name already taken replaces the clip. The two differ in length, 441 against 882
// samples, and 882 at 44100 a second is 0.02 s. Clear() also drops added clips, so this one does
// not stay for other tests.
TEST(ClipLibrary, AddedClipIsFoundByNameAndReplacesAnEarlierOne) {
  auto first = std::make_shared<AudioClip>("designer_tick", std::vector<float>(441, 0.1f), 44100);
  auto second = std::make_shared<AudioClip>("designer_tick", std::vector<float>(882, 0.1f), 44100);
  ClipLibrary::Add(first);
  EXPECT_EQ(ClipLibrary::Get("designer_tick"), first);
  ClipLibrary::Add(second);
  EXPECT_EQ(ClipLibrary::Get("designer_tick"), second);
  EXPECT_NEAR(second->length(), 0.02f, 1e-6f);
  ClipLibrary::Clear();
  EXPECT_FALSE(ClipLibrary::Has("designer_tick"));
}

// The library is cleared first because another test may already have had the music's samples made,
// and ready() would then be true from the start. The length is known while no samples exist; the
// call to data() is what makes them.
TEST(ClipLibrary, SynthesisedClipsAreMadeWhenFirstHeardNotWhenNamed) {
  ClipLibrary::Clear();
  AudioClipPtr music = ClipLibrary::Get(ClipLibrary::kMusicHome);
  ASSERT_NE(music, nullptr);
  // A silent run (headless, muted) names the music but never pays for it.
  EXPECT_FALSE(music->ready());
  EXPECT_NEAR(music->length(), 9.6f, 1.0f / ClipSynth::kRate);
  EXPECT_EQ(music->data().size(), static_cast<size_t>(music->samples()));
  EXPECT_TRUE(music->ready());
  ClipLibrary::Clear();
}

// A recipe clip is given its sample count up front, and that promise holds whatever the recipe
// returns. Both ways of making the samples are tried, with a result too long and one too short.
TEST(AudioClip, ARecipeIsMadeOnceAtItsPromisedLengthOnAWorkerOrOnTheSpot) {
  struct Case {
    const char* what;
    size_t made;
    bool prepare;
  };
  // Against the promised 100 samples, 150 must be cut to 100. With 60, index 59 is the last one
  // made, and 60 to 99 must be filled with zeros.
  for (const Case& c : {Case{"longer, on a worker", 150, true}, Case{"shorter, on the spot", 60, false}}) {
    SCOPED_TRACE(c.what);
    std::atomic<int> calls{0};
    // The recipe counts its runs in a local of this loop pass. The clip is declared after the
    // counter, so it is destroyed first and no recipe can write to a dead counter.
    auto clip = std::make_shared<AudioClip>("recipe", 100, [&calls, n = c.made] {
      ++calls;
      return std::vector<float>(n, 0.25f);
    }, 1000);
    EXPECT_EQ(clip->samples(), 100);
    EXPECT_NEAR(clip->length(), 0.1f, 1e-6f);
    EXPECT_FALSE(clip->ready());
    if (c.prepare) {
      // The second call must not run the recipe again, whether or not the worker has finished; the
      // count of 1 at the end checks this.
      clip->Prepare();
      clip->Prepare();
    }
    const std::vector<float>& d = clip->data();  // waits for the worker when there is one
    ASSERT_EQ(d.size(), 100u);
    EXPECT_FLOAT_EQ(d[59], 0.25f);
    EXPECT_FLOAT_EQ(d[99], c.made >= 100 ? 0.25f : 0.0f);  // cut, or padded with silence
    // Once the samples exist, Prepare() has nothing to do: the size stays at 100 and the recipe is
    // not run again.
    clip->Prepare();
    EXPECT_EQ(clip->data().size(), 100u);
    EXPECT_EQ(calls.load(), 1);
  }
}

// The inner block drops the last reference while the recipe is most likely still asleep. The
// recipe writes to a variable outside the clip, so the clip's destructor must wait for the worker;
// otherwise the write could come after that variable is gone. The flag being set right after the
// block proves the wait.
TEST(AudioClip, AClipLetGoWhileItsWorkerRunsWaitsForIt) {
  std::atomic<bool> finished{false};
  {
    auto clip = std::make_shared<AudioClip>("slow", 10, [&finished] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
      return std::vector<float>(10, 0.5f);
    }, 100);
    clip->Prepare();
  }
  EXPECT_TRUE(finished.load());
}

// Five values on two channels make two whole frames and one value over, which is dropped, leaving
// four. samples() counts frames and not values, so the length is 2 / 100 = 0.02 s.
TEST(AudioClip, DropsAPartialLastFrame) {
  AudioClip stereo("s", std::vector<float>(5, 0.f), 100, 2);
  EXPECT_EQ(stereo.samples(), 2);
  EXPECT_EQ(stereo.data().size(), 4u);
  EXPECT_NEAR(stereo.length(), 0.02f, 1e-6f);
}

}  // namespace
}  // namespace bd::engine
