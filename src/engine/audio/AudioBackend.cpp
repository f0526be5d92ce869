/*
 * Keeps the process-wide current back end as a plain pointer it does not own; null selects one
 * shared silent back end.
 */
#include "engine/audio/AudioBackend.h"

#include "engine/audio/NullAudioBackend.h"

namespace bd::engine {

namespace {
AudioBackend* g_current = nullptr;

NullAudioBackend& Fallback() {
  static NullAudioBackend silent;
  return silent;
}
}  // namespace

AudioBackend& AudioBackend::Current() { return g_current ? *g_current : Fallback(); }

void AudioBackend::SetCurrent(AudioBackend* backend) { g_current = backend; }

}  // namespace bd::engine
