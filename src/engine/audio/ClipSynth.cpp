/*
 * Builds sound effects and music loops from formulas. A recipe sizes a Track, layers tones and
 * noise on it through Render, which sums them, then scales the result to a chosen peak; one-shots
 * also get a closing fade. The kRecipes table ties a name and length to its recipe, and Make wraps
 * such an entry in a clip without running it. Noise starts from fixed seeds and recipes share no
 * mutable state, so a recipe can run again, or on another thread, with the same result.
 */
#include "engine/audio/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace bd::engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;
constexpr int R = ClipSynth::kRate;

// A mono buffer; in a loop, what rings past the end continues at the start.
struct Track {
  std::vector<float> s;
  bool wrap;
  Track(float seconds, bool loops) : s(static_cast<size_t>(std::lround(seconds * R))), wrap(loops) {}
  // Mixes by addition. An index past the end is dropped in a one-shot but wrapped in a loop: in
  // the 9.6 s home music of 423360 samples, index 423400 lands on sample 40.
  void Add(long i, float v) {
    if (i < 0 || s.empty()) return;
    size_t k = static_cast<size_t>(i);
    if (k >= s.size()) {
      if (!wrap) return;
      k %= s.size();
    }
    s[k] += v;
  }
  // Calls f(t) for each sample of [start, start + dur) and adds the result.
  template <class F>
  void Render(float start, float dur, F f) {
    // t counts from the sound's own start, not the track's. f runs once per sample in time order,
    // even for samples that Add drops; the filters and running phases kept inside the callers'
    // lambdas depend on that.
    long i0 = std::lround(start * R);
    long n = std::lround(dur * R);
    for (long k = 0; k < n; ++k) Add(i0 + k, f(static_cast<float>(k) / R));
  }
  void Normalize(float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    // An all-zero track stays as it is, which avoids dividing by zero.
    if (m > 0)
      for (float& v : s) v *= peak / m;
  }
  // A short fade at the very end so a one-shot stops without a click.
  void FadeOut(float seconds) {
    // i counts back from the end, so the last sample is multiplied by 0 and earlier ones by more.
    // A fade longer than the track is cut to the track's length.
    size_t n = std::min(s.size(), static_cast<size_t>(seconds * R));
    for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
  }
};

// A repeatable generator: the same seed gives the same run of values. Unsigned overflow wraps by
// definition, and the upper 24 bits fit a float exactly, giving -1 up to just below 1.
struct Noise {
  uint32_t state;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
  }
};

// Note 69 is 440 Hz and 12 notes double the frequency, so 81 gives 880 Hz and 57 gives 220 Hz.
float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// Rises in a straight line to 1 during the attack, then falls by a factor of e per `decay`
// seconds. It never quite reaches 0, so callers add Tail or end the track with FadeOut.
float Env(float t, float attack, float decay) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); }

// 1 until `release` seconds before `dur`, then down to 0.
float Tail(float t, float dur, float release) {
  float left = dur - t;
  return left >= release ? 1.0f : std::max(0.0f, left / release);
}

// Gives 1 at phase 0 and -1 half a turn later. Since it starts at full height, its callers
// multiply it by a ramp that begins at 0.
float Triangle(float phase) {
  float f = phase / kTwoPi;
  f -= std::floor(f);
  return 4.0f * std::fabs(f - 0.5f) - 1.0f;
}

float Saw(float phase) {
  float f = phase / kTwoPi;
  return 2.0f * (f - std::floor(f)) - 1.0f;
}

// The step `a` for the one-pole filter `low += a * (x - low)`. A higher cutoff follows the input
// faster: 700 Hz gives about 0.095, 6000 Hz about 0.575. Subtracting `low` from the input leaves
// the high part instead.
float LowpassCoefficient(float cutoff) { return 1.0f - std::exp(-kTwoPi * cutoff / R); }

void Pluck(Track& tr, float start, float freq, float dur, float amp, float decay) {
  tr.Render(start, dur, [=](float t) {
    float ph = kTwoPi * freq * t;
    float e = Env(t, 0.004f, decay) * Tail(t, dur, 0.02f);
    return amp * e * (std::sin(ph) + 0.35f * std::sin(2 * ph) + 0.1f * std::sin(3 * ph));
  });
}

// Fades in over 0.4 s and out over the last 0.5 s. MusicHome makes each pad 0.4 s longer than its
// bar, so one chord fades out while the next fades in.
void Pad(Track& tr, float start, float freq, float dur, float amp) {
  tr.Render(start, dur, [=](float t) {
    float e = std::min(1.0f, t / 0.4f) * Tail(t, dur, 0.5f);
    return amp * e * (Triangle(kTwoPi * freq * t) * 0.7f + 0.3f * std::sin(kTwoPi * 2 * freq * t));
  });
}

// A bass drum: a sine that drops from `from` to `to` Hz.
void Kick(Track& tr, float start, float from, float to, float amp, float decay) {
  // The phase is summed sample by sample because the frequency changes; computing it as frequency
  // times t would bend the pitch wrongly. The lambda is mutable so that the sum survives from one
  // sample to the next.
  float phase = 0;
  tr.Render(start, decay * 3, [=](float t) mutable {
    float f = to + (from - to) * std::exp(-t / 0.03f);
    phase += kTwoPi * f / R;
    return amp * std::exp(-t / decay) * std::sin(phase);
  });
}

void Hat(Track& tr, float start, float amp, uint32_t seed) {
  Noise n{seed};
  float low = 0, a = LowpassCoefficient(6000);
  tr.Render(start, 0.08f, [=](float t) mutable {
    float x = n.Next();
    low += a * (x - low);
    // Input minus its low-passed copy keeps just the hiss above the cutoff.
    return amp * std::exp(-t / 0.02f) * (x - low);
  });
}

// A wooden knock: a falling body tone, a hollow ring and a short click.
void Thunk(Track& tr, float start, float amp, uint32_t seed) {
  Noise n{seed};
  float phase = 0, low = 0, a = LowpassCoefficient(3000);
  tr.Render(start, 0.14f, [=](float t) mutable {
    // The body tone starts at 240 Hz and settles towards 110 Hz.
    float f = 110 + 130 * std::exp(-t / 0.02f);
    phase += kTwoPi * f / R;
    float body = std::sin(phase) * std::exp(-t / 0.03f);
    float knock = 0.5f * std::sin(kTwoPi * 620 * t) * std::exp(-t / 0.012f);
    low += a * (n.Next() - low);
    float click = 0.9f * low * std::exp(-t / 0.004f);
    return amp * (body + knock + click);
  });
}

std::vector<float> Throw() {
  Track tr(0.18f, false);
  Noise n{11};
  float low = 0, band = 0;
  float len = 0.18f;
  tr.Render(0, len, [&](float t) {
    // A band-pass filter whose centre sweeps from 500 to 3000 Hz over the sound. The order
    // matters: `high` uses the previous `low` and `band`, then `band` is updated, then `low` from
    // the new `band`. The squared sine starts and ends the swish at 0.
    float fc = 500 + 2500 * (t / len);
    float f = 2 * std::sin(kPi * fc / R);
    float high = n.Next() - low - 0.6f * band;
    band += f * high;
    low += f * band;
    float e = std::sin(kPi * t / len);
    return band * e * e;
  });
  tr.Normalize(0.6f);
  tr.FadeOut(0.005f);
  return tr.s;
}

std::vector<float> WoodHit() {
  Track tr(0.12f, false);
  Thunk(tr, 0, 1, 21);
  tr.Normalize(0.85f);
  tr.FadeOut(0.01f);
  return tr.s;
}

std::vector<float> LastHit() {
  Track tr(0.5f, false);
  Thunk(tr, 0, 1.2f, 31);
  const float chime[] = {1046.5f, 1568.0f, 2093.0f};
  const float amps[] = {0.5f, 0.35f, 0.2f};
  for (int i = 0; i < 3; ++i)
    tr.Render(0.01f, 0.49f, [=](float t) { return amps[i] * Env(t, 0.003f, 0.12f) * std::sin(kTwoPi * chime[i] * t); });
  tr.Normalize(0.85f);
  tr.FadeOut(0.02f);
  return tr.s;
}

std::vector<float> KnifeClash() {
  Track tr(0.25f, false);
  // The partials are not whole multiples of one base tone, which makes the ring metallic, and the
  // higher ones die away sooner.
  const float freqs[] = {1870, 2630, 3420, 4880, 6150};
  const float amps[] = {1, 0.7f, 0.5f, 0.35f, 0.25f};
  const float decays[] = {0.09f, 0.07f, 0.06f, 0.045f, 0.035f};
  for (int i = 0; i < 5; ++i)
    tr.Render(0, 0.25f, [=](float t) { return amps[i] * Env(t, 0.001f, decays[i]) * std::sin(kTwoPi * freqs[i] * t); });
  Noise n{41};
  float low = 0, a = LowpassCoefficient(2000);
  tr.Render(0, 0.03f, [&](float t) {
    float x = n.Next();
    low += a * (x - low);
    return 0.8f * std::exp(-t / 0.005f) * (x - low);
  });
  tr.Normalize(0.8f);
  tr.FadeOut(0.02f);
  return tr.s;
}

std::vector<float> Bomb() {
  Track tr(0.9f, false);
  Noise n{51};
  float low = 0;
  tr.Render(0, 0.9f, [&](float t) {
    // The coefficient is worked out anew per sample as the cutoff falls from 2650 Hz towards 150
    // Hz, so the blast grows duller.
    low += LowpassCoefficient(150 + 2500 * std::exp(-t / 0.15f)) * (n.Next() - low);
    return 1.4f * Env(t, 0.004f, 0.22f) * low;
  });
  float phase = 0;
  tr.Render(0, 0.9f, [&](float t) {
    phase += kTwoPi * (35 + 25 * std::exp(-t / 0.1f)) / R;
    return 0.9f * Env(t, 0.005f, 0.3f) * std::sin(phase);
  });
  // tanh rounds off the loud peaks where noise and rumble add up. It has to come before Normalize,
  // which then sets the final peak.
  for (float& v : tr.s) v = std::tanh(1.8f * v);
  tr.Normalize(0.9f);
  tr.FadeOut(0.03f);
  return tr.s;
}

std::vector<float> Star() {
  Track tr(0.6f, false);
  const int notes[] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i) {
    // Notes enter 0.07 s apart, at 0, 0.07, 0.14 and 0.21 s, and each rings to the end of the
    // track.
    float start = 0.07f * static_cast<float>(i);
    float f = Midi(notes[i]);
    tr.Render(start, 0.6f - start, [=](float t) {
      return Env(t, 0.002f, 0.12f) * (std::sin(kTwoPi * f * t) + 0.25f * std::sin(kTwoPi * 2 * f * t));
    });
  }
  tr.Normalize(0.7f);
  tr.FadeOut(0.02f);
  return tr.s;
}

std::vector<float> ButtonClick() {
  Track tr(0.06f, false);
  tr.Render(0, 0.06f, [](float t) {
    return Env(t, 0.0008f, 0.01f) * (std::sin(kTwoPi * 1800 * t) + 0.3f * std::sin(kTwoPi * 3600 * t));
  });
  tr.Normalize(0.6f);
  tr.FadeOut(0.005f);
  return tr.s;
}

std::vector<float> BossStart() {
  Track tr(1.6f, false);
  for (float at : {0.0f, 0.35f, 0.7f}) {
    Kick(tr, at, 90, 45, 1, 0.15f);
    Hat(tr, at, 0.3f, 61);
  }
  for (int note : {45, 52, 57}) {
    float f = Midi(note);
    // Each note has its own filter state, copied into its lambda. The cutoff opens from 300 to
    // 1800 Hz in 0.7 s, so the chord brightens as it swells.
    float low = 0;
    tr.Render(0.7f, 0.9f, [=](float t) mutable {
      low += LowpassCoefficient(300 + 1500 * std::min(1.0f, t / 0.7f)) * (Saw(kTwoPi * f * t) - low);
      return 0.3f * std::min(1.0f, t / 0.25f) * Tail(t, 0.9f, 0.25f) * low;
    });
  }
  tr.Normalize(0.85f);
  tr.FadeOut(0.02f);
  return tr.s;
}

// Brass-like: odd harmonics.
float Brass(float ph) { return std::sin(ph) + 0.3f * std::sin(3 * ph) + 0.15f * std::sin(5 * ph); }

std::vector<float> BossEnd() {
  Track tr(1.6f, false);
  const int run[] = {72, 76, 79};
  for (int i = 0; i < 3; ++i) {
    float f = Midi(run[i]);
    // Three notes of 0.12 s fill the time up to 0.36 s, where the chord and the drum enter; the
    // chord's 1.24 s then end exactly at 1.6 s.
    tr.Render(0.12f * static_cast<float>(i), 0.12f, [=](float t) {
      return 0.5f * std::min(1.0f, t / 0.01f) * Tail(t, 0.12f, 0.02f) * Brass(kTwoPi * f * t);
    });
  }
  for (int note : {72, 76, 79, 84}) {
    float f = Midi(note);
    tr.Render(0.36f, 1.24f, [=](float t) { return 0.35f * Env(t, 0.02f, 0.6f) * Tail(t, 1.24f, 0.2f) * Brass(kTwoPi * f * t); });
  }
  Kick(tr, 0.36f, 120, 50, 0.8f, 0.12f);
  tr.Normalize(0.85f);
  tr.FadeOut(0.02f);
  return tr.s;
}

std::vector<float> LevelFailed() {
  Track tr(1.4f, false);
  const int notes[] = {67, 66, 65};
  for (int i = 0; i < 3; ++i) {
    float f = Midi(notes[i]);
    tr.Render(0.3f * static_cast<float>(i), 0.3f, [=](float t) {
      return std::min(1.0f, t / 0.01f) * Tail(t, 0.3f, 0.05f) * (Triangle(kTwoPi * f * t) + 0.2f * std::sin(kTwoPi * 2 * f * t));
    });
  }
  float f = Midi(64), phase = 0;
  tr.Render(0.9f, 0.5f, [=](float t) mutable {
    // Vibrato: the pitch swings 1.5 % either way, six times a second. Summing the phase keeps the
    // wave continuous while it swings.
    phase += kTwoPi * f * (1 + 0.015f * std::sin(kTwoPi * 6 * t)) / R;
    return std::min(1.0f, t / 0.01f) * Tail(t, 0.5f, 0.2f) * (Triangle(phase) + 0.2f * std::sin(2 * phase));
  });
  tr.Normalize(0.7f);
  tr.FadeOut(0.02f);
  return tr.s;
}

// Home: an easy 100 bpm, C - G - Am - F, pad, plucked arpeggio and bass; 16 beats.
std::vector<float> MusicHome() {
  // A bar lasts 2.4 s, so four make the 9.6 s that kRecipes states; a change of tempo must be made
  // in both places.
  constexpr float beat = 0.6f, bar = 4 * beat;
  Track tr(4 * bar, true);
  const int chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
  const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
  for (int b = 0; b < 4; ++b) {
    float t0 = bar * static_cast<float>(b);
    for (int tone : chords[b]) Pad(tr, t0, Midi(tone), bar + 0.4f, 0.06f);
    // Plucks start every 0.3 s but last 0.6 s, so neighbours overlap, and those late in the last
    // bar ring on into the start of the loop.
    for (int k = 0; k < 8; ++k) Pluck(tr, t0 + 0.5f * beat * static_cast<float>(k), Midi(chords[b][pattern[k]] + 12), 0.6f, 0.1f, 0.35f);
    for (int k : {0, 2}) Pluck(tr, t0 + beat * static_cast<float>(k), Midi(chords[b][0] - 24), 1.2f, 0.22f, 0.5f);
  }
  // No FadeOut here: a fade would be heard as a dip each time the loop comes round.
  tr.Normalize(0.55f);
  return tr.s;
}

// Game: a livelier 120 bpm, Am - F - C - G, kick, hats, eighth-note bass, sixteenth arpeggio.
std::vector<float> MusicGame() {
  constexpr float beat = 0.5f, bar = 4 * beat;
  Track tr(4 * bar, true);
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
  const int roots[4] = {45, 41, 48, 43};
  for (int b = 0; b < 4; ++b) {
    float t0 = bar * static_cast<float>(b);
    for (int k = 0; k < 4; ++k) {
      float at = t0 + beat * static_cast<float>(k);
      Kick(tr, at, 140, 45, 0.5f, 0.12f);
      // Hats fall halfway between kicks. A different seed for each, 71 to 86, keeps them from
      // being identical bursts.
      Hat(tr, at + beat / 2, 0.12f, 71u + static_cast<uint32_t>(b * 4 + k));
    }
    for (int k = 0; k < 8; ++k) {
      // Every fourth eighth note jumps an octave: in the first bar the bass plays note 33 (55 Hz)
      // three times, then 45 (110 Hz).
      float f = Midi(roots[b] - 12 + (k % 4 == 3 ? 12 : 0));
      float low = 0;
      tr.Render(t0 + 0.25f * static_cast<float>(k), 0.24f, [=](float t) mutable {
        float sq = std::sin(kTwoPi * f * t) > 0 ? 1.0f : -1.0f;
        low += LowpassCoefficient(700) * (sq - low);
        return 0.16f * Env(t, 0.003f, 0.15f) * Tail(t, 0.24f, 0.02f) * low;
      });
    }
    for (int k = 0; k < 16; ++k) {
      int step = k % 4;
      // The fourth sixteenth repeats the chord's lowest note an octave up: the first bar runs 57,
      // 60, 64, 69, all raised by 12 more when plucked.
      int note = step == 3 ? chords[b][0] + 12 : chords[b][step];
      Pluck(tr, t0 + 0.125f * static_cast<float>(k), Midi(note + 12), 0.2f, 0.07f, 0.12f);
    }
  }
  tr.Normalize(0.55f);
  return tr.s;
}

// `seconds` must match the length `make` gives its Track, because Make tells the clip its frame
// count before any samples exist.
struct Recipe {
  std::string_view name;
  float seconds;  // as the recipe sizes its track
  std::vector<float> (*make)();
};

const Recipe kRecipes[] = {
    {"throw", 0.18f, Throw},           {"wood_hit", 0.12f, WoodHit},       {"last_hit", 0.5f, LastHit},
    {"knife_clash", 0.25f, KnifeClash}, {"bomb", 0.9f, Bomb},              {"star", 0.6f, Star},
    {"button_click", 0.06f, ButtonClick}, {"boss_start", 1.6f, BossStart}, {"boss_end", 1.6f, BossEnd},
    {"level_failed", 1.4f, LevelFailed}, {"music_home", 9.6f, MusicHome}, {"music_game", 8.0f, MusicGame},
};

}  // namespace

AudioClipPtr ClipSynth::Make(std::string_view name) {
  for (const Recipe& r : kRecipes)
    if (r.name == name) {
      // Made when first heard: silent runs never synthesise, and the music can be made off the main thread.
      int frames = static_cast<int>(std::lround(r.seconds * R));
      return std::make_shared<AudioClip>(std::string(name), frames, r.make, kRate, 1);
    }
  return nullptr;
}

const std::vector<std::string_view>& ClipSynth::Names() {
  // Built once, in table order. The views point at string literals, so they stay valid for the
  // whole run.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const Recipe& r : kRecipes) v.push_back(r.name);
    return v;
  }();
  return names;
}

}  // namespace bd::engine
