#include <chrono>
#include <cstdlib>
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

}  // namespace
}  // namespace bd::engine
