/*
 * Runs a SoundManager inside a real Engine with a silent back end and a preference file of its
 * own, then reads the back end's voices and play history to see what would be heard. Loading a
 * scene runs its registered builder, which creates the manager if that scene's flag is set; the
 * manager then starts the looping music. The switches stored through GameData decide whether music
 * is muted and whether effects and vibration happen. Most tests call Start first, because the
 * helpers reach the music through SoundManager::instance.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Handheld.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "game/GameData.h"
#include "ui/SoundManager.h"
#include "support/ToneClip.h"

namespace bd {
namespace {

using namespace engine;

AudioClipPtr Tone(const char* name, float seconds) { return test::ToneClip(name, seconds, 0.2f); }

class SoundSwitches : public ::testing::Test {
 public:
  void SetUp() override {
    // The running test's name is part of the file name, so tests do not read each other's
    // switches.
    path = (std::filesystem::path(::testing::TempDir()) /
            ("sound-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db"))
               .string();
    // A file left by an interrupted run would bring its saved switches along, and the tests count
    // on the defaults.
    std::filesystem::remove(path);
    store = std::make_unique<PreferenceStore>(path);
    PreferenceStore::SetCurrent(store.get());
    eng = std::make_unique<Engine>();
    backend = dynamic_cast<NullAudioBackend*>(&InstallAudio(*eng));
    // The flags are read when the scene loads, not here, so a test can still change them after
    // SetUp.
    eng->Scenes().Register("HomeScene", [this](Scene& s) { if (managerInHome) Create(s); });
    eng->Scenes().Register("GameScene", [this](Scene& s) { if (managerInGame) Create(s); });
  }
  void TearDown() override {
    // The order matters: the engine and its components go while the store is still current, and
    // the current pointer is cleared before the store is freed. The probe is static and would
    // otherwise carry over into the next test.
    eng.reset();
    SoundManager::SetPanelManagerProbe(nullptr);
    PreferenceStore::SetCurrent(nullptr);
    store.reset();
    std::filesystem::remove(path);
  }

  SoundManager* Create(Scene& s) {
    GameObject* o = s.CreateObject("SoundManager");
    // The fields are filled in this callback because the music is expected to be playing as soon
    // as LoadScene returns, before any frame has run.
    return o->AddComponent<SoundManager>([this](SoundManager& m) {
      m.Music.audioName = "bgm";
      m.Music.audioClip = home;
      m.Music.audioInGame = game;
      m.Music.loop = true;
      m.Music.volume = 0.8f;
      m.Music.pitch = 1;
      m.btnSfx = click;
    });
  }
  SoundManager* Start(const char* scene = "HomeScene") {
    eng->Scenes().LoadScene(scene);
    return SoundManager::instance;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) eng->Step(1.0f / 60.0f);
  }
  // Looked up afresh at each call, since CheckOutBgm replaces the voice and its id. Needs a living
  // manager, so call Start first.
  const NullAudioBackend::Voice* MusicVoice() {
    return backend->Find(SoundManager::instance->Music.audioSource->voice());
  }
  // Effects started since the last look, music excluded.
  int EffectsPlayed() {
    int n = 0;
    // Adds 1 for a one-shot and 0 for a loop; the music is set to loop, so it drops out.
    for (auto& p : backend->recentPlays()) n += !p.loop;
    backend->ClearHistory();
    return n;
  }

  std::string path;
  std::unique_ptr<PreferenceStore> store;
  std::unique_ptr<Engine> eng;
  NullAudioBackend* backend = nullptr;
  AudioClipPtr home = Tone("home", 4), game = Tone("game", 3), click = Tone("click", 0.05f), boom = Tone("boom", 0.5f);
  bool managerInHome = true, managerInGame = false;
};

TEST_F(SoundSwitches, StartsTheHomeMusicAndSurvivesSceneLoads) {
  SoundManager* m = Start();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->gameObject()->scene(), &eng->Scenes().PersistentScene());
  ASSERT_NE(MusicVoice(), nullptr);
  EXPECT_EQ(MusicVoice()->clip, home);
  EXPECT_TRUE(MusicVoice()->loop);
  EXPECT_FLOAT_EQ(MusicVoice()->volume, 0.8f);
  EXPECT_EQ(m->Music.audioSource->gameObject(), m->gameObject());

  eng->Scenes().LoadScene("GameScene");
  Frames(2);
  EXPECT_EQ(SoundManager::instance, m);
  EXPECT_TRUE(m->Music.audioSource->isPlaying());
}

TEST_F(SoundSwitches, MusicOffAtStartRunsMutedAndTurningItOnDoesNotRestart) {
  GameData::SetMusic(false);
  SoundManager* m = Start();
  ASSERT_NE(MusicVoice(), nullptr);
  EXPECT_EQ(MusicVoice()->volume, 0);
  VoiceId v = m->Music.audioSource->voice();
  // 30 frames of 1/60 s are the 0.5 s expected in `elapsed` below: the muted voice keeps running,
  // so turning it up continues the track in the middle.
  Frames(30);

  std::string logged;
  // Each message overwrites the one before, so the check sees the last line logged. The sink
  // refers to a local variable and has to be removed before the test ends.
  int sink = Log::AddSink([&](LogLevel, std::string_view t) { logged = std::string(t); });
  GameData::SetMusic(true);
  m->MusicSwitch(true);
  Log::RemoveSink(sink);
  EXPECT_EQ(logged, "是否静音True");
  EXPECT_EQ(m->Music.audioSource->voice(), v);
  EXPECT_FLOAT_EQ(MusicVoice()->volume, 0.8f);
  EXPECT_NEAR(MusicVoice()->elapsed, 0.5f, 1e-3f);

  // No SetMusic call comes with this one: the argument alone mutes the voice that is playing.
  m->MusicSwitch(false);
  EXPECT_EQ(MusicVoice()->volume, 0);
  EXPECT_EQ(m->Music.audioSource->voice(), v);
}

TEST_F(SoundSwitches, EffectsFollowTheSoundSwitchAndLeaveTheMusicAlone) {
  SoundManager* m = Start();
  VoiceId music = m->Music.audioSource->voice();
  // Drops the music's own start from the history, so that the indexes below count effects only.
  backend->ClearHistory();

  m->PlaySingle(boom, 0.3f);
  m->PlaybtnSfx();
  ASSERT_EQ(backend->recentPlays().size(), 2u);
  EXPECT_EQ(backend->recentPlays()[0].clip, "boom");
  EXPECT_FLOAT_EQ(backend->recentPlays()[0].volume, 0.3f);
  EXPECT_EQ(backend->recentPlays()[1].clip, "click");
  EXPECT_FLOAT_EQ(backend->recentPlays()[1].volume, 1);
  backend->ClearHistory();

  GameData::SetSound(false);
  m->PlaySingle(boom, 1);
  m->PlaybtnSfx();
  EXPECT_EQ(EffectsPlayed(), 0);
  EXPECT_EQ(m->Music.audioSource->voice(), music);
  EXPECT_FLOAT_EQ(MusicVoice()->volume, 0.8f);

  // Only 1 means on.
  PlayerPrefs::SetInt("GameSound", 2);
  m->PlaybtnSfx();
  EXPECT_EQ(EffectsPlayed(), 0);

  // Read at every call: switching back on works at once.
  GameData::SetSound(true);
  m->PlaybtnSfx();
  m->PlaySingle(nullptr, 1);
  // Only the click is counted; the null clip starts nothing.
  EXPECT_EQ(EffectsPlayed(), 1);
}

TEST_F(SoundSwitches, VibrationIsCountedOnlyWhileSwitchedOn) {
  SoundManager* m = Start();
  // The counter is static and may already have been raised by other tests, so only differences
  // from this value are checked.
  int64_t before = Handheld::vibrateCount();
  m->playVibrate();
  EXPECT_EQ(Handheld::vibrateCount(), before + 1);
  GameData::SetVibration(false);
  m->playVibrate();
  m->playVibrate();
  EXPECT_EQ(Handheld::vibrateCount(), before + 1);
  GameData::SetVibration(true);
  m->playVibrate();
  EXPECT_EQ(Handheld::vibrateCount(), before + 2);
}

TEST_F(SoundSwitches, CheckOutBgmPicksTheTrackForTheScreen) {
  SoundManager* m = Start();
  // Lets the track advance, so that an `elapsed` of 0 afterwards proves a restart.
  Frames(10);
  VoiceId first = m->Music.audioSource->voice();
  m->CheckOutBgm(false);  // home scene active: home music, restarted, volume kept
  EXPECT_NE(m->Music.audioSource->voice(), first);
  EXPECT_EQ(MusicVoice()->clip, home);
  EXPECT_EQ(MusicVoice()->elapsed, 0);
  EXPECT_FLOAT_EQ(MusicVoice()->volume, 0.8f);

  eng->Scenes().LoadScene("GameScene");
  Frames(1);
  m->CheckOutBgm(false);
  EXPECT_EQ(MusicVoice()->clip, game);
  // Switching to the game track lowers the volume from 0.8 to 0.3.
  EXPECT_FLOAT_EQ(MusicVoice()->volume, 0.3f);
  EXPECT_TRUE(MusicVoice()->loop);

  m->CheckOutBgm(true);  // back home: the quieter volume stays
  EXPECT_EQ(MusicVoice()->clip, home);
  EXPECT_FLOAT_EQ(MusicVoice()->volume, 0.3f);
}

TEST_F(SoundSwitches, WithoutAPanelManagerTheSceneNameCountsAsNone) {
  SoundManager* m = Start();
  // The home scene is still active, yet with the probe answering false CheckOutBgm(false) picks
  // the game track. An argument of true gives the home track whatever the probe says.
  SoundManager::SetPanelManagerProbe([] { return false; });
  m->CheckOutBgm(false);
  EXPECT_EQ(MusicVoice()->clip, game);
  m->CheckOutBgm(true);
  EXPECT_EQ(MusicVoice()->clip, home);
  SoundManager::SetPanelManagerProbe([] { return true; });
  m->CheckOutBgm(false);
  EXPECT_EQ(MusicVoice()->clip, home);
}

TEST_F(SoundSwitches, ASecondManagerDestroysItselfAndTheMusicPlaysOn) {
  SoundManager* m = Start();
  Frames(20);
  VoiceId v = m->Music.audioSource->voice();
  managerInGame = true;
  eng->Scenes().LoadScene("GameScene");
  Frames(20);
  EXPECT_EQ(SoundManager::instance, m);
  EXPECT_EQ(eng->Scenes().ActiveScene()->FindObjectOfType<SoundManager>(), nullptr);
  EXPECT_EQ(eng->Scenes().PersistentScene().FindObjectOfType<SoundManager>(), m);
  EXPECT_EQ(m->Music.audioSource->voice(), v);
  // 20 frames before the load and 20 after it make 40/60 s, so neither the load nor the second
  // manager restarted the track.
  EXPECT_NEAR(MusicVoice()->elapsed, 40.0f / 60.0f, 1e-3f);
  // A single voice shows that the second manager left no music of its own running.
  EXPECT_EQ(backend->activeVoiceCount(), 1);
}

}  // namespace
}  // namespace bd
