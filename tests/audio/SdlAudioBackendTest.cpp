#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/SdlAudioBackend.h"

namespace bd::engine {
namespace {

// SDL's "dummy" driver consumes sound at the device's pace without speakers.
class SdlBackend : public ::testing::Test {
 public:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    backend = SdlAudioBackend::Open(4);
    if (!backend) GTEST_SKIP() << "no SDL audio driver here";
  }
  std::unique_ptr<AudioBackend> backend;
};

TEST_F(SdlBackend, PlaysStopsAndReusesChannels) {
  AudioClipPtr music = ClipLibrary::Get(ClipLibrary::kMusicGame);
  VoiceId loop = backend->Play(music, 0.5f, 1, true);
  ASSERT_NE(loop, 0u);
  EXPECT_TRUE(backend->IsPlaying(loop));
  backend->SetVolume(loop, 0);
  EXPECT_TRUE(backend->IsPlaying(loop));
  backend->Stop(loop);
  EXPECT_FALSE(backend->IsPlaying(loop));

  // A slowed-down copy is made for another pitch.
  VoiceId pitched = backend->Play(ClipLibrary::Get(ClipLibrary::kStar), 1, 0.5f, false);
  EXPECT_TRUE(backend->IsPlaying(pitched));

  // Four channels: a fifth sound is dropped, not an old one cut.
  std::vector<VoiceId> voices{pitched};
  for (int i = 0; i < 3; ++i) voices.push_back(backend->Play(music, 1, 1, true));
  for (VoiceId v : voices) EXPECT_TRUE(backend->IsPlaying(v));
  EXPECT_EQ(backend->Play(music, 1, 1, true), 0u);
  backend->StopAll();
  for (VoiceId v : voices) EXPECT_FALSE(backend->IsPlaying(v));
  EXPECT_EQ(backend->Play(nullptr, 1, 1, false), 0u);
}

TEST_F(SdlBackend, AShortClipEndsByItself) {
  VoiceId v = backend->Play(ClipLibrary::Get(ClipLibrary::kButtonClick), 1, 1, false);
  ASSERT_NE(v, 0u);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (backend->IsPlaying(v) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  backend->Update(0);
  EXPECT_FALSE(backend->IsPlaying(v));
}

// A clip too long to make on the spot whose maker waits for `gate` (for a while at most, so a
// failed check cannot leave a clip waiting for ever when it is let go).
AudioClipPtr GatedClip(std::shared_future<void> gate, float seconds) {
  int frames = static_cast<int>(seconds * 8000);
  return std::make_shared<AudioClip>("gated", frames, [gate, frames] {
    gate.wait_for(std::chrono::seconds(10));
    return std::vector<float>(static_cast<size_t>(frames), 0.2f);
  }, 8000);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST_F(SdlBackend, ALongClipNotMadeYetKeepsItsChannelAndStartsOnceMade) {
  ASSERT_GT(2.2f, SdlAudioBackend::kMakeOnTheSpotSeconds);
  std::promise<void> open;
  AudioClipPtr clip = GatedClip(open.get_future().share(), 2.2f);
  VoiceId v = backend->Play(clip, 1, 1, false);  // returns at once: the maker is still shut
  ASSERT_NE(v, 0u);
  EXPECT_FALSE(clip->ready());
  // Held far longer than the stretch of silence that keeps the channel.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  backend->Update(0);
  EXPECT_TRUE(backend->IsPlaying(v));

  open.set_value();
  ASSERT_TRUE(WaitFor([&] { return clip->ready(); }, std::chrono::seconds(5)));
  backend->Update(0);
  EXPECT_TRUE(backend->IsPlaying(v));
  // Now the clip itself plays: not looped, it ends by itself.
  EXPECT_TRUE(WaitFor([&] { return !backend->IsPlaying(v); }, std::chrono::seconds(8)));
}

TEST_F(SdlBackend, WaitingVoicesCountAgainstTheChannelsAndStopFreesOne) {
  std::promise<void> open;
  auto gate = open.get_future().share();
  std::vector<AudioClipPtr> clips;  // kept here: a clip let go waits for its maker
  std::vector<VoiceId> voices;
  for (int i = 0; i < 4; ++i) {
    clips.push_back(GatedClip(gate, 3));
    voices.push_back(backend->Play(clips.back(), 1, 1, true));
  }
  for (VoiceId v : voices) EXPECT_NE(v, 0u);
  EXPECT_EQ(backend->Play(ClipLibrary::Get(ClipLibrary::kStar), 1, 1, false), 0u);
  backend->Stop(voices[1]);
  EXPECT_FALSE(backend->IsPlaying(voices[1]));
  EXPECT_NE(backend->Play(ClipLibrary::Get(ClipLibrary::kStar), 1, 1, false), 0u);
  open.set_value();
  backend->StopAll();
  for (VoiceId v : voices) EXPECT_FALSE(backend->IsPlaying(v));
}

}  // namespace
}  // namespace bd::engine
