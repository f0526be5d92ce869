/*
 * These tests drive a LazyAudioBackend whose device factory is a lambda in the fixture, so both
 * the number of openings and the device itself can be observed. Sounds enter through Play,
 * SetVolume and Update on the lazy back end, and the checks compare what it reports with what
 * reached the device. Silent sounds are timed without a device, the first audible one triggers the
 * single attempt to open it, and a failed attempt leaves everything running silently.
 */
#include "engine/audio/LazyAudioBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/ToneClip.h"

namespace bd::engine {
namespace {

AudioClipPtr Tone(const char* name, float seconds) { return test::ToneClip(name, seconds); }

// The device stands in as a recording silent back end; `opens` counts the times it was opened.
class LazyAudio : public ::testing::Test {
 protected:
  LazyAudioBackend MakeBackend(bool deviceAvailable = true) {
    return LazyAudioBackend([this, deviceAvailable]() -> std::unique_ptr<AudioBackend> {
      ++opens;
      if (!deviceAvailable) return nullptr;
      auto d = std::make_unique<NullAudioBackend>();
      // Ownership leaves with the returned unique_ptr, so this raw pointer only observes and may
      // be used while the test's LazyAudioBackend is alive.
      device = d.get();
      return d;
    });
  }
  int opens = 0;
  NullAudioBackend* device = nullptr;
  AudioClipPtr shot = Tone("shot", 0.25f);
  AudioClipPtr music = Tone("music", 1.0f);
};

TEST_F(LazyAudio, SilentSoundsNeverOpenTheDeviceButKeepTime) {
  auto lazy = MakeBackend();
  VoiceId v = lazy.Play(shot, 0.0f, 1.0f, false);
  VoiceId loop = lazy.Play(music, 0.0f, 1.0f, true);
  ASSERT_NE(v, 0u);
  EXPECT_TRUE(lazy.IsPlaying(v));
  lazy.SetVolume(v, 0.0f);
  // 0.3 s is past the 0.25 s shot but not the 1 s music, which loops anyway.
  lazy.Update(0.3f);
  EXPECT_FALSE(lazy.IsPlaying(v)) << "a silent one-shot ends when its clip would";
  EXPECT_TRUE(lazy.IsPlaying(loop));
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(lazy.device(), nullptr);
}

TEST_F(LazyAudio, TheFirstAudibleSoundOpensTheDeviceOnceAndPlaysOnIt) {
  auto lazy = MakeBackend();
  lazy.Play(shot, 0.0f, 1.0f, false);
  EXPECT_EQ(opens, 0);
  VoiceId v = lazy.Play(shot, 0.8f, 1.5f, false);
  ASSERT_EQ(opens, 1);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->recentPlays().size(), 1u) << "only the audible sound reaches the device";
  EXPECT_EQ(device->recentPlays()[0].clip, "shot");
  EXPECT_FLOAT_EQ(device->recentPlays()[0].volume, 0.8f);
  EXPECT_TRUE(lazy.IsPlaying(v));
  lazy.Play(music, 1.0f, 1.0f, true);
  EXPECT_EQ(opens, 1);
  // The audible shot and the loop make two; the first, silent shot was never handed over.
  EXPECT_EQ(device->activeVoiceCount(), 2);
  lazy.Stop(v);
  EXPECT_FALSE(lazy.IsPlaying(v));
  EXPECT_EQ(device->activeVoiceCount(), 1);
  lazy.StopAll();
  EXPECT_EQ(device->activeVoiceCount(), 0);
}

TEST_F(LazyAudio, ALoopTurnedUpMovesToTheDevice) {
  auto lazy = MakeBackend();
  VoiceId loop = lazy.Play(music, 0.0f, 0.9f, true);
  VoiceId once = lazy.Play(shot, 0.0f, 1.0f, false);
  lazy.SetVolume(once, 1.0f);
  EXPECT_EQ(opens, 0) << "a one-shot already under way plays out silently";
  EXPECT_TRUE(lazy.IsPlaying(once));
  lazy.SetVolume(loop, 0.6f);
  ASSERT_EQ(opens, 1);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->activeVoiceCount(), 1);
  EXPECT_EQ(device->recentPlays().back().clip, "music");
  EXPECT_TRUE(device->recentPlays().back().loop);
  EXPECT_TRUE(lazy.IsPlaying(loop)) << "the game's id still names the voice";
  lazy.SetVolume(loop, 0.2f);
  lazy.SetPitch(loop, 1.2f);
  // The loop is the only sound this device was given, and 1 is the device's own id for it,
  // separate from the id the game holds.
  const auto* onDevice = device->Find(1);
  ASSERT_NE(onDevice, nullptr);
  EXPECT_FLOAT_EQ(onDevice->volume, 0.2f);
  EXPECT_FLOAT_EQ(onDevice->pitch, 1.2f);
  lazy.Stop(loop);
  EXPECT_EQ(device->activeVoiceCount(), 0);
}

TEST_F(LazyAudio, ADeviceThatCannotOpenIsTriedOnceAndSoundsStaySilent) {
  auto lazy = MakeBackend(false);
  VoiceId a = lazy.Play(shot, 1.0f, 1.0f, false);
  VoiceId b = lazy.Play(music, 1.0f, 1.0f, true);
  // Raising a loop's volume is the other way to open the device, so this checks that a failed
  // opening is not repeated from here either.
  lazy.SetVolume(b, 0.5f);
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(lazy.tried());
  EXPECT_EQ(lazy.device(), nullptr);
  EXPECT_TRUE(lazy.IsPlaying(a));
  lazy.Update(0.5f);
  EXPECT_FALSE(lazy.IsPlaying(a));
  EXPECT_TRUE(lazy.IsPlaying(b));
}

TEST_F(LazyAudio, NoClipPlaysNothing) {
  auto lazy = MakeBackend();
  EXPECT_EQ(lazy.Play(nullptr, 1.0f, 1.0f, false), 0u);
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(lazy.IsPlaying(0));
}

}  // namespace
}  // namespace bd::engine
