/*
 * Plays clips through SDL_mixer, which is loaded at run time when Open is called. Play turns a
 * clip into a chunk in the device's format, cached by clip and pitch, and starts it on a free
 * mixer channel. A voice id is tied to its channel through channelOwner, because channels are
 * reused while ids are not. A long clip whose samples are not ready holds its channel with looping
 * silence until Update finds them made and swaps them in. Update also forgets voices that have
 * ended.
 */
#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/platform/Log.h"

namespace bd::engine {

namespace {

// Linear resampling for a playback speed other than 1.
std::vector<float> Resample(const AudioClip& clip, float pitch) {
  const std::vector<float>& in = clip.data();
  int ch = clip.channels();
  size_t frames = static_cast<size_t>(clip.samples());
  // With fewer than two frames there is nothing to interpolate between.
  if (pitch == 1.0f || frames < 2) return in;
  // Faster playback needs fewer frames: 44100 at pitch 2 become 22050.
  size_t outFrames = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(frames) / pitch));
  std::vector<float> out(outFrames * static_cast<size_t>(ch));
  for (size_t i = 0; i < outFrames; ++i) {
    double src = static_cast<double>(i) * pitch;
    // Each output frame blends the two source frames around its position: at pitch 1.5, output
    // frame 3 reads position 4.5, halfway between frames 4 and 5. Both indexes are held at the
    // last frame so that the end is not overrun. The position is a double because a float loses
    // fractions far into a long clip.
    size_t a = std::min(frames - 1, static_cast<size_t>(src));
    size_t b = std::min(frames - 1, a + 1);
    float t = static_cast<float>(src - static_cast<double>(a));
    for (int c = 0; c < ch; ++c)
      out[i * ch + c] = in[a * ch + c] + (in[b * ch + c] - in[a * ch + c]) * t;
  }
  return out;
}

// SDL_mixer and the codec and synthesiser libraries it pulls in (some 3.5 MB resident) are loaded
// only when a sound device is really opened; headless and muted runs never map them.
struct MixerLib {
  int (*OpenAudio)(int, Uint16, int, int) = nullptr;
  int (*QuerySpec)(int*, Uint16*, int*) = nullptr;
  int (*AllocateChannels)(int) = nullptr;
  Mix_Chunk* (*QuickLoad_RAW)(Uint8*, Uint32) = nullptr;
  void (*FreeChunk)(Mix_Chunk*) = nullptr;
  int (*PlayChannel)(int, Mix_Chunk*, int) = nullptr;
  int (*Volume)(int, int) = nullptr;
  int (*HaltChannel)(int) = nullptr;
  int (*Playing)(int) = nullptr;
  Mix_Chunk* (*GetChunk)(int) = nullptr;
  void (*CloseAudio)() = nullptr;
  std::string error;

  // Loaded once, kept for the life of the process; null (with `error` set) when it cannot be.
  static const MixerLib* Get(std::string* error) {
    // The static is initialised once, so a failed load is remembered too and not retried.
    static const MixerLib lib = Load();
    if (lib.error.empty()) return &lib;
    if (error) *error = lib.error;
    return nullptr;
  }

 private:
  static MixerLib Load() {
    MixerLib m;
    void* handle = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
    if (!handle) {
      m.error = SDL_GetError();
      return m;
    }
    bool ok = true;
    // Casts the looked-up symbol to the type of the member it fills. One missing function makes
    // `ok` false for good, and the library is then refused as a whole.
    auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(handle, name));
      ok = ok && fn != nullptr;
    };
    bind(m.OpenAudio, "Mix_OpenAudio");
    bind(m.QuerySpec, "Mix_QuerySpec");
    bind(m.AllocateChannels, "Mix_AllocateChannels");
    bind(m.QuickLoad_RAW, "Mix_QuickLoad_RAW");
    bind(m.FreeChunk, "Mix_FreeChunk");
    bind(m.PlayChannel, "Mix_PlayChannel");
    bind(m.Volume, "Mix_Volume");
    bind(m.HaltChannel, "Mix_HaltChannel");
    bind(m.Playing, "Mix_Playing");
    bind(m.GetChunk, "Mix_GetChunk");
    bind(m.CloseAudio, "Mix_CloseAudio");
    if (!ok) m.error = "libSDL2_mixer lacks a function this build uses";
    return m;
  }
};

// Only reached once Open has loaded the library.
const MixerLib& Mixer() { return *MixerLib::Get(nullptr); }

}  // namespace

// Holds the device state, the converted chunks and the running voices. Open fills it in step by
// step, so its destructor must cope with a device that was only partly opened.
struct SdlAudioBackend::Impl {
  struct Chunk {
    Mix_Chunk* chunk = nullptr;
    // The mixer plays straight from this memory without copying it, so it must live as long as
    // `chunk`. Moving the Chunk into the map is fine, as a moved vector keeps its storage.
    std::vector<uint8_t> buffer;
  };
  struct Voice {
    int channel;
    Mix_Chunk* chunk;
    // A long clip still being made: its channel holds silence until the samples are there.
    AudioClipPtr waiting;
    float pitch = 1;
    bool loop = false;
  };

  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  bool ownsSubsystem = false;
  bool mixerOpen = false;
  std::map<std::pair<uint64_t, int>, Chunk> chunks;  // by clip id and pitch in hundredths
  std::map<VoiceId, Voice> voices;
  // Indexed by channel: the id of the voice last started there, or 0 when it was stopped.
  std::vector<VoiceId> channelOwner;
  VoiceId next = 1;
  bool warnedBusy = false;
  AudioClipPtr silence;

  // Channels are halted before their chunks are freed, and the buffers go after that, so nothing
  // is still reading them. The audio subsystem is shut down last, and only if Open started it.
  ~Impl() {
    if (mixerOpen) {
      Mixer().HaltChannel(-1);
      for (auto& [key, c] : chunks) Mixer().FreeChunk(c.chunk);
      chunks.clear();
      Mixer().CloseAudio();
    }
    if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Mix_Chunk* ChunkFor(const AudioClip& clip, float pitch) {
    // Pitches that round to the same hundredth share a chunk: 1.004 and 1.0 both give 100. The
    // rounded value is also used for resampling, so the cached samples do not depend on who asked
    // first. Play's lower limit of 0.05 keeps the key at 5 or more, never 0.
    int pitchKey = static_cast<int>(std::lround(pitch * 100));
    auto key = std::make_pair(clip.id(), pitchKey);
    auto it = chunks.find(key);
    if (it != chunks.end()) return it->second.chunk;

    std::vector<float> samples = Resample(clip, static_cast<float>(pitchKey) / 100.0f);
    SDL_AudioCVT cvt;
    // Negative means the conversion is impossible, 0 that the formats already match, and positive
    // that SDL_ConvertAudio has to run.
    int rc = SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, static_cast<Uint8>(clip.channels()), clip.frequency(), format,
                               static_cast<Uint8>(channels), frequency);
    if (rc < 0) {
      Log::Write(LogLevel::Error, std::string("audio: cannot convert ") + clip.name() + ": " + SDL_GetError());
      return nullptr;
    }
    Chunk c;
    size_t bytes = samples.size() * sizeof(float);
    // SDL converts in place and may need more room on the way than the input takes, hence
    // len_mult. The final size is len_cvt, which can be smaller than the buffer.
    c.buffer.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(c.buffer.data(), samples.data(), bytes);
    size_t outBytes = bytes;
    if (rc > 0) {
      cvt.buf = c.buffer.data();
      cvt.len = static_cast<int>(bytes);
      if (SDL_ConvertAudio(&cvt) < 0) {
        Log::Write(LogLevel::Error, std::string("audio: cannot convert ") + clip.name() + ": " + SDL_GetError());
        return nullptr;
      }
      outBytes = static_cast<size_t>(cvt.len_cvt);
    }
    c.chunk = Mixer().QuickLoad_RAW(c.buffer.data(), static_cast<Uint32>(outBytes));
    if (!c.chunk) return nullptr;
    return chunks.emplace(key, std::move(c)).first->second.chunk;
  }

  // A looping stretch of silence in the device's format that keeps a channel for a clip being made.
  Mix_Chunk* Silence() {
    // The clip is kept so that its id stays the same and ChunkFor finds the cached chunk on later
    // calls.
    if (!silence) silence = std::make_shared<AudioClip>("silence", std::vector<float>(1024, 0.0f), frequency, 1);
    return ChunkFor(*silence, 1);
  }

  // Voices whose clip is made now start where their silence is.
  void StartReady() {
    for (auto it = voices.begin(); it != voices.end();) {
      Voice& v = it->second;
      // A voice that lost its channel is passed over here; the sweep in Update removes it.
      if (!v.waiting || !v.waiting->ready() || !Owns(it->first, v)) {
        ++it;
        continue;
      }
      Mix_Chunk* chunk = ChunkFor(*v.waiting, v.pitch);
      // Playing on the same channel replaces the silence. The mixer keeps volume per channel, so a
      // volume set during the wait still applies.
      if (!chunk || Mixer().PlayChannel(v.channel, chunk, v.loop ? -1 : 0) < 0) {
        // Without the halt, the looping silence would hold the channel with no voice left to stop
        // it.
        Mixer().HaltChannel(v.channel);
        channelOwner[static_cast<size_t>(v.channel)] = 0;
        it = voices.erase(it);
        continue;
      }
      // Must follow the swap, because IsPlaying compares this with the chunk on the channel.
      v.chunk = chunk;
      v.waiting = nullptr;
      ++it;
    }
  }

  // False once a later sound has taken the channel. Calls that act on a channel check this first,
  // so an old id cannot stop or change a newer sound.
  bool Owns(VoiceId id, const Voice& v) const {
    return v.channel >= 0 && static_cast<size_t>(v.channel) < channelOwner.size() && channelOwner[v.channel] == id;
  }
};

std::unique_ptr<AudioBackend> SdlAudioBackend::Open(int channels) {
  // An early return destroys `impl`, which undoes whatever was started up to that point.
  auto impl = std::make_unique<Impl>();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Write(LogLevel::Warning, std::string("audio: no audio system (") + SDL_GetError() + "), sound is off");
      return nullptr;
    }
    impl->ownsSubsystem = true;
  }
  // No output device listed (-1 means the driver cannot list them, so a default one may still work).
  if (SDL_GetNumAudioDevices(0) == 0) {
    Log::Write(LogLevel::Warning, "audio: no audio device, sound is off");
    return nullptr;
  }
  std::string mixerError;
  // Has to succeed before the first use of Mixer(), which dereferences the library pointer
  // unchecked.
  if (!MixerLib::Get(&mixerError)) {
    Log::Write(LogLevel::Warning, "audio: no SDL_mixer (" + mixerError + "), sound is off");
    return nullptr;
  }
  if (Mixer().OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Log::Write(LogLevel::Warning, std::string("audio: no audio device (") + SDL_GetError() + "), sound is off");
    return nullptr;
  }
  impl->mixerOpen = true;
  // The device may open with other settings than those asked for; chunks are converted to what is
  // reported here.
  Mixer().QuerySpec(&impl->frequency, &impl->format, &impl->channels);
  int n = Mixer().AllocateChannels(std::max(1, channels));
  impl->channelOwner.assign(static_cast<size_t>(n), 0);
  Log::Write(LogLevel::Info, "audio: device open at " + std::to_string(impl->frequency) + " Hz, " +
                                 std::to_string(impl->channels) + " channels, " + std::to_string(n) + " voices");
  return std::unique_ptr<AudioBackend>(new SdlAudioBackend(std::move(impl)));
}

SdlAudioBackend::SdlAudioBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlAudioBackend::~SdlAudioBackend() = default;

VoiceId SdlAudioBackend::Play(const AudioClipPtr& clip, float volume, float pitch, bool loop) {
  if (!clip || clip->samples() == 0) return 0;
  pitch = std::clamp(pitch, 0.05f, 3.0f);
  // Effects are made on the spot (a few milliseconds); a long clip such as the music is made on
  // a worker while its channel plays silence, so no frame waits for it.
  const bool later = !clip->ready() && clip->length() > kMakeOnTheSpotSeconds;
  Mix_Chunk* chunk = later ? impl_->Silence() : impl_->ChunkFor(*clip, pitch);
  if (!chunk) return 0;
  if (later) clip->Prepare();
  // -1 as the channel takes any free one, and -1 as the loop count repeats without end. The
  // silence loops even for a one-shot; the real `loop` is kept in the voice for StartReady.
  int ch = Mixer().PlayChannel(-1, chunk, later || loop ? -1 : 0);
  if (ch < 0) {
    if (!impl_->warnedBusy) Log::Write(LogLevel::Warning, "audio: every voice is busy, a sound was dropped");
    // Warns once per back end, so a busy scene does not flood the log.
    impl_->warnedBusy = true;
    return 0;
  }
  // The channel may still carry the volume of its previous sound, so it is set on every start.
  // With the mixer's maximum of 128, a volume of 0.5 becomes 64.
  Mixer().Volume(ch, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
  VoiceId id = impl_->next++;
  if (static_cast<size_t>(ch) >= impl_->channelOwner.size()) impl_->channelOwner.resize(static_cast<size_t>(ch) + 1, 0);
  // Overwriting the entry also disowns any finished voice that used this channel.
  impl_->channelOwner[static_cast<size_t>(ch)] = id;
  impl_->voices[id] = {ch, chunk, later ? clip : nullptr, pitch, loop};
  return id;
}

void SdlAudioBackend::Stop(VoiceId voice) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end()) return;
  if (impl_->Owns(voice, it->second)) {
    Mixer().HaltChannel(it->second.channel);
    impl_->channelOwner[static_cast<size_t>(it->second.channel)] = 0;
  }
  impl_->voices.erase(it);
}

bool SdlAudioBackend::IsPlaying(VoiceId voice) const {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end() || !impl_->Owns(voice, it->second)) return false;
  // Playing alone is not enough: the channel must also hold this voice's chunk. A voice waiting
  // behind silence counts as playing, since its chunk is the silent one.
  return Mixer().Playing(it->second.channel) && Mixer().GetChunk(it->second.channel) == it->second.chunk;
}

void SdlAudioBackend::SetVolume(VoiceId voice, float volume) {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end() || !impl_->Owns(voice, it->second)) return;
  Mixer().Volume(it->second.channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void SdlAudioBackend::StopAll() {
  Mixer().HaltChannel(-1);
  // Voices and owners are dropped together; converted chunks stay cached for the next Play.
  impl_->voices.clear();
  std::fill(impl_->channelOwner.begin(), impl_->channelOwner.end(), 0);
}

void SdlAudioBackend::Update(float) {
  // The mixer keeps its own time, so the step passed in is unused.
  impl_->StartReady();
  for (auto it = impl_->voices.begin(); it != impl_->voices.end();) {
    if (IsPlaying(it->first)) ++it;
    else it = impl_->voices.erase(it);
  }
}

}  // namespace bd::engine
