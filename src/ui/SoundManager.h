#pragma once
#include <functional>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "ui/_sounds.h"

namespace bd {

namespace engine {
class AudioSource;
}

// Background music (home and game tracks) and one-shot effects for the whole process, obeying
// the stored sound, music and vibration switches. The first instance wins and survives scene
// loads; a later one destroys its own object.
class SoundManager : public engine::Component {
 public:
  static inline SoundManager* instance = nullptr;

  // Designer-set.
  _sounds Music;
  engine::AudioSource* efxSource = nullptr;
  engine::AudioClipPtr btnSfx;
  engine::AudioClipPtr timeSfx;

  void Awake() override;
  void OnDestroy() override;

  // Adds the music player to this object and sets it up from Music (muted when the stored music
  // switch is off).
  void ConfigMusic();
  // Plays the music from the start of its clip.
  void PlayMusic();
  // Home music on the home screen or when asked for; otherwise the game music at volume 0.3.
  // Restarts the music either way.
  void CheckOutBgm(bool isHome);
  // Mutes (false) or unmutes (true) the music without restarting it.
  void MusicSwitch(bool flag);
  // Plays `clip` once at `vol` when the stored sound switch is on.
  void PlaySingle(const engine::AudioClipPtr& clip, float vol);
  // PlaySingle on the scene's sound manager; nothing when there is none (tests, tools).
  static void PlaySfx(const engine::AudioClipPtr& clip, float vol);
  void PlaybtnSfx();
  // Vibrates once when the stored vibration switch is on.
  void playVibrate();

  // The scene name counts only while a panel manager exists; the panel manager tells us how to
  // ask (until it does, one is taken to exist).
  static void SetPanelManagerProbe(std::function<bool()> probe);
};

}  // namespace bd
