/*
 * Drives AudioSource components against NullAudioBackend, whose voices can be read as plain data,
 * so volume, loop flag and elapsed time are checked without a sound card. The fixture installs the
 * back end in an engine and puts one source with a half-second clip on an object in the active
 * scene. Tests call the source, step the engine in sixtieths of a second to move the voices on,
 * then look at the voice by its id or at the back end's history of plays. The last two tests leave
 * the fixture aside for the back end used without an engine and for the vibration counter.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Handheld.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/AppEvents.h"
#include "engine/platform/Log.h"
#include "support/ToneClip.h"

namespace bd::engine {
namespace {

AudioClipPtr Tone(const char* name, float seconds) { return test::ToneClip(name, seconds); }

class Player : public ::testing::Test {
 public:
  void SetUp() override {
    // The cast gives null if another kind of back end was installed. The assert then fails the
    // setup, and the test body, which would use the pointer, is not run.
    backend = dynamic_cast<NullAudioBackend*>(&InstallAudio(eng));
    ASSERT_NE(backend, nullptr);
    obj = eng.Scenes().ActiveScene()->CreateObject("Speaker");
    src = obj->AddComponent<AudioSource>([&](AudioSource& s) { s.SetClip(half); });
  }
  // Thirty of these steps make up the half second of the fixture's clip. Tests stop a frame short
  // of that or go one beyond, since rounding could put the thirtieth on either side.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng.Step(1.0f / 60.0f);
  }
  // Looks the voice up afresh on each call, because every Play gives the source a new id and a
  // kept pointer would show the old voice.
  const NullAudioBackend::Voice* Voice() { return backend->Find(src->voice()); }

  Engine eng;
  NullAudioBackend* backend = nullptr;
  AudioClipPtr half = Tone("half", 0.5f);
  GameObject* obj = nullptr;
  AudioSource* src = nullptr;
};

TEST_F(Player, PlaysItsClipForItsLengthOnce) {
  src->SetVolume(0.7f);
  src->Play();
  ASSERT_TRUE(src->isPlaying());
  ASSERT_NE(Voice(), nullptr);
  EXPECT_EQ(Voice()->clip, half);
  EXPECT_FLOAT_EQ(Voice()->volume, 0.7f);
  EXPECT_FALSE(Voice()->loop);
  Frames(29);  // 0.483 s
  EXPECT_TRUE(src->isPlaying());
  Frames(2);  // 0.517 s
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(backend->activeVoiceCount(), 0);
}

// A hundred frames are about 1.67 s, more than three times the clip, so only looping can keep the
// source playing until Stop.
TEST_F(Player, LoopingClipPlaysOnAndStopEndsIt) {
  src->SetLoop(true);
  src->Play();
  Frames(100);
  EXPECT_TRUE(src->isPlaying());
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(backend->activeVoiceCount(), 0);
}

// At time scale 0 the game's clock stands still, yet 31 steps still end the half-second clip:
// voices advance by the unscaled step.
TEST_F(Player, SoundTimeIsRealTimeEvenWhenTheGameIsPaused) {
  Time::SetTimeScale(0);
  src->Play();
  Frames(31);
  EXPECT_FALSE(src->isPlaying());
}

// Muting sets the voice's volume to 0 and leaves the voice running. The id stays the same, and
// elapsed takes in the muted frames: 12 before and 6 during make 18/60, or 0.3 s.
TEST_F(Player, MutingSilencesWithoutRestarting) {
  src->SetLoop(true);
  src->SetVolume(0.8f);
  src->Play();
  VoiceId v = src->voice();
  Frames(12);
  src->SetMute(true);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(Voice()->volume, 0);
  Frames(6);
  src->SetMute(false);
  EXPECT_EQ(src->voice(), v);
  EXPECT_FLOAT_EQ(Voice()->volume, 0.8f);
  EXPECT_NEAR(Voice()->elapsed, 18.0f / 60.0f, 1e-4f);
}

TEST_F(Player, PlayRestartsAndAnotherClipStopsTheOldOne) {
  src->Play();
  Frames(10);
  VoiceId first = src->voice();
  src->Play();
  EXPECT_NE(src->voice(), first);
  EXPECT_FALSE(backend->IsPlaying(first));
  // No frame has been stepped since the second Play, so the new voice must stand at exactly 0 and
  // not carry on from the ten frames of the first.
  EXPECT_EQ(Voice()->elapsed, 0);

  VoiceId second = src->voice();
  // Changing the clip stops the running voice and does not start the new clip; that takes another
  // Play.
  src->SetClip(Tone("other", 1));
  EXPECT_FALSE(backend->IsPlaying(second));
  EXPECT_FALSE(src->isPlaying());
}

// Volume is held between 0 and 1. Pitch must stay above 0, because a clip played at no speed would
// never reach its end.
TEST_F(Player, VolumeAndPitchAreKeptInRange) {
  src->SetVolume(3);
  EXPECT_EQ(src->volume(), 1);
  src->SetVolume(-1);
  EXPECT_EQ(src->volume(), 0);
  src->SetPitch(0);
  EXPECT_GT(src->pitch(), 0);
  src->SetPitch(2);
  src->Play();
  Frames(16);  // 0.27 s at double speed is more than the half second of clip
  EXPECT_FALSE(src->isPlaying());
}

// One way to take the player away. Each action is handed both the object and the source and uses
// the one it needs; the lambdas capture nothing, so they convert to plain function pointers.
struct StopCase {
  const char* name;
  void (*stop)(GameObject*, AudioSource*);
};

class StopsWhen : public Player, public ::testing::WithParamInterface<StopCase> {};

// Neither voice can end by itself here: the clip loops, and the one-shot lasts half a second
// against the single frame stepped. A count of 0 is therefore the work of the stop action, and it
// covers one-shots as well as the main clip.
TEST_P(StopsWhen, ItsPlayerGoesAway) {
  src->SetLoop(true);
  src->Play();
  src->PlayOneShot(half);
  EXPECT_EQ(backend->activeVoiceCount(), 2);
  GetParam().stop(obj, src);
  Frames(1);
  EXPECT_EQ(backend->activeVoiceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Audio, StopsWhen,
                         ::testing::Values(StopCase{"Disabled", [](GameObject*, AudioSource* s) { s->SetEnabled(false); }},
                                           StopCase{"Deactivated", [](GameObject* o, AudioSource*) { o->SetActive(false); }},
                                           StopCase{"ComponentDestroyed", [](GameObject*, AudioSource* s) { Destroy(s); }},
                                           StopCase{"ObjectDestroyed", [](GameObject* o, AudioSource*) { Destroy(o); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sink writes to a local string, so it is removed before the checks and cannot outlive it.
// Both kinds of play must be refused before they reach the back end, hence a play count of 0, and
// the warning must name the object.
TEST_F(Player, DisabledPlayerRefusesToPlayWithAWarning) {
  std::string warning;
  int sink = Log::AddSink([&](LogLevel l, std::string_view t) {
    if (l == LogLevel::Warning) warning = std::string(t);
  });
  obj->SetActive(false);
  src->Play();
  src->PlayOneShot(half);
  Log::RemoveSink(sink);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(backend->playCount(), 0);
  EXPECT_NE(warning.find("Speaker"), std::string::npos);
}

// The object is made inactive before the source is added, so that the start can be tied to
// SetActive(true) and not to adding the component.
TEST_F(Player, PlayOnAwakeStartsWhenEnabled) {
  GameObject* o = eng.Scenes().ActiveScene()->CreateObject("Auto");
  o->SetActive(false);
  auto* s = o->AddComponent<AudioSource>([&](AudioSource& a) {
    a.SetClip(half);
    a.SetPlayOnAwake(true);
  });
  EXPECT_FALSE(s->isPlaying());
  o->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
}

// A one-shot's volume is the source's times its own: 0.5 * 0.5 gives 0.25. Clearing the history
// after the loop starts leaves the blip as the one recorded play.
TEST_F(Player, OneShotsPlayOverTheClipAtTheScaledVolume) {
  src->SetVolume(0.5f);
  src->SetLoop(true);
  src->Play();
  backend->ClearHistory();
  src->PlayOneShot(Tone("blip", 0.1f), 0.5f);
  ASSERT_EQ(backend->recentPlays().size(), 1u);
  EXPECT_EQ(backend->recentPlays().back().clip, "blip");
  EXPECT_FLOAT_EQ(backend->recentPlays().back().volume, 0.25f);
  EXPECT_FALSE(backend->recentPlays().back().loop);
  EXPECT_TRUE(src->isPlaying());
  // Seven frames are 0.117 s, just past the blip's 0.1 s.
  Frames(7);
  EXPECT_EQ(backend->activeVoiceCount(), 1);  // the blip is over, the loop goes on

  // A muted one-shot is still played, at volume 0, and so is counted. A null clip is ignored,
  // which leaves two plays since the history was cleared.
  src->SetMute(true);
  src->PlayOneShot(Tone("blip", 0.1f));
  EXPECT_EQ(backend->recentPlays().back().volume, 0);
  src->PlayOneShot(nullptr);
  EXPECT_EQ(backend->playCount(), 2);
}

// The volume of 1.5 is capped at 1, and the null clip adds no play. The voice belongs to no
// source, so it is followed through the back end's counts and must end by itself after the clip's
// half second.
TEST_F(Player, ClipAtPointPlaysOnceOnNoObject) {
  backend->ClearHistory();
  AudioSource::PlayClipAtPoint(half, {3, 4}, 1.5f);
  AudioSource::PlayClipAtPoint(nullptr, {0, 0});
  ASSERT_EQ(backend->playCount(), 1);
  EXPECT_EQ(backend->recentPlays().back().clip, "half");
  EXPECT_EQ(backend->recentPlays().back().volume, 1);
  EXPECT_EQ(backend->activeVoiceCount(), 1);
  Frames(31);
  EXPECT_EQ(backend->activeVoiceCount(), 0);
}

// A looping clip cannot run out, so isPlaying turning false comes from the swap: the source's old
// voice id must mean nothing to the new back end. The next Play has to go to the new one.
TEST_F(Player, SwappingTheBackEndSilencesTheOldOneAndForgetsItsVoices) {
  src->SetLoop(true);
  src->Play();
  auto* fresh = dynamic_cast<NullAudioBackend*>(&InstallAudio(eng, std::make_unique<NullAudioBackend>()));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(&AudioBackend::Current(), fresh);
  EXPECT_FALSE(src->isPlaying());
  src->Play();
  EXPECT_TRUE(fresh->IsPlaying(src->voice()));
}

// Current() must give a usable back end before any engine exists and again after one is gone. The
// inner block ends the engine's life, so the last check sees what is left behind.
TEST(AudioBackend, FallsBackToSilenceWithoutAnEngine) {
  AudioBackend& b = AudioBackend::Current();
  EXPECT_EQ(b.Name(), "null");
  {
    Engine eng;
    AudioBackend& installed = InstallAudio(eng);
    EXPECT_EQ(&AudioBackend::Current(), &installed);
  }
  EXPECT_EQ(AudioBackend::Current().Name(), "null");
}

// The counter is static and may already hold calls from elsewhere, so the test compares with the
// value read first. The sink and the subscription write to locals and are taken off before the
// checks.
TEST(Handheld, VibrationIsCountedLoggedAndAnnounced) {
  int64_t before = Handheld::vibrateCount();
  int logged = 0, announced = 0;
  int sink = Log::AddSink([&](LogLevel, std::string_view t) { logged += t == "vibrate"; });
  int sub = AppEvents::Subscribe([&](const nlohmann::ordered_json& e) { announced += e["event"] == "vibrate"; });
  Handheld::Vibrate();
  Handheld::Vibrate();
  Log::RemoveSink(sink);
  AppEvents::Unsubscribe(sub);
  EXPECT_EQ(Handheld::vibrateCount(), before + 2);
  EXPECT_EQ(logged, 2);
  EXPECT_EQ(announced, 2);
  Handheld::ResetVibrateCount();
  EXPECT_EQ(Handheld::vibrateCount(), 0);
}

}  // namespace
}  // namespace bd::engine
