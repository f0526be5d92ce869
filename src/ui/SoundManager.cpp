/*
 * Drives one music player and fires one-shot effects. Awake claims the static instance, then
 * creates the AudioSource and starts it; later music calls work on that same source and leave it
 * out when it is missing. Effects go through PlaySingle, which reads the stored sound switch on
 * each call, so a changed setting applies from the next effect.
 */
#include "ui/SoundManager.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Handheld.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "game/GameData.h"
#include "util/GameLog.h"

namespace bd {

using namespace engine;

namespace {
// A function-local static is built on first use, so the probe can be set or asked at any point of
// start-up.
std::function<bool()>& PanelManagerProbe() {
  static std::function<bool()> probe;
  return probe;
}

bool PanelManagerExists() {
  auto& probe = PanelManagerProbe();
  return !probe || probe();
}
}  // namespace

void SoundManager::SetPanelManagerProbe(std::function<bool()> probe) { PanelManagerProbe() = std::move(probe); }

void SoundManager::Awake() {
  if (instance && instance != this && instance->IsAlive()) {
    Destroy(gameObject());
    return;
  }
  instance = this;
  if (Engine::Exists()) {
    // Climbs to the topmost object, so what is kept across loads is the root of the tree and not
    // just this object.
    Transform* root = transform();
    while (root->parent()) root = root->parent();
    Engine::Get().Scenes().DontDestroyOnLoad(root->gameObject());
  }
  // ConfigMusic has to come first, since PlayMusic does nothing until the source exists.
  ConfigMusic();
  PlayMusic();
}

void SoundManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SoundManager::ConfigMusic() {
  AudioSource* source = gameObject()->AddComponent<AudioSource>();
  Music.audioSource = source;
  source->SetClip(Music.audioClip);
  source->SetLoop(Music.loop);
  source->SetPitch(Music.pitch);
  source->SetVolume(Music.volume);
  source->SetMute(!GameData::Music());
}

void SoundManager::PlayMusic() {
  if (Music.audioSource) Music.audioSource->Play();
}

void SoundManager::CheckOutBgm(bool isHome) {
  AudioSource* source = Music.audioSource;
  if (!source) return;
  // Stays empty without a panel manager, an engine or an active scene; then isHome alone picks the
  // track.
  std::string sceneName;
  if (PanelManagerExists() && Engine::Exists())
    if (Scene* active = Engine::Get().Scenes().ActiveScene()) sceneName = active->name();
  if (sceneName == "HomeScene" || isHome) {
    source->SetClip(Music.audioClip);
  } else {
    source->SetVolume(0.3f);
    source->SetClip(Music.audioInGame);
  }
  source->Play();
}

void SoundManager::MusicSwitch(bool flag) {
  GameLog::Log(std::string("是否静音") + (flag ? "True" : "False"));
  if (Music.audioSource) Music.audioSource->SetMute(!flag);
}

void SoundManager::PlaySingle(const AudioClipPtr& clip, float vol) {
  if (!GameData::Sound() || !clip) return;
  Camera* cam = Camera::main();
  AudioSource::PlayClipAtPoint(clip, cam ? cam->transform()->position() : Vec2{}, vol);
}

void SoundManager::PlaySfx(const AudioClipPtr& clip, float vol) {
  if (instance) instance->PlaySingle(clip, vol);
}

void SoundManager::PlaybtnSfx() { PlaySingle(btnSfx, 1); }

void SoundManager::playVibrate() {
  if (GameData::Vibration()) Handheld::Vibrate();
}

}  // namespace bd
