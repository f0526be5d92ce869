/*
 * Holds samples given up front or made once on demand. The once flag lets data() and the Prepare
 * worker race: one runs the recipe, the other waits for it. ready_ is published last, so a reader
 * that sees it true also sees the finished samples.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <system_error>

namespace bd::engine {

namespace {
std::atomic<uint64_t> g_nextClipId{1};
}

AudioClip::AudioClip(std::string name, std::vector<float> data, int frequency, int channels)
    : name_(std::move(name)),
      data_(std::move(data)),
      frequency_(std::max(1, frequency)),
      channels_(std::max(1, channels)),
      id_(g_nextClipId++) {
  // A partial last frame cannot be played; drop it.
  data_.resize(data_.size() - data_.size() % static_cast<size_t>(channels_));
  // Seven samples in two channels were cut to six, giving three frames.
  frames_ = static_cast<int>(data_.size() / static_cast<size_t>(channels_));
  // Uses up the flag, so a Make call could not replace the given samples.
  std::call_once(made_, [] {});
  ready_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(std::string name, int frames, Maker make, int frequency, int channels)
    : name_(std::move(name)),
      frequency_(std::max(1, frequency)),
      channels_(std::max(1, channels)),
      frames_(std::max(0, frames)),
      id_(g_nextClipId++),
      make_(std::move(make)) {}

AudioClip::~AudioClip() {
  std::lock_guard lock(workerLock_);
  if (worker_.valid()) worker_.wait();
}

float AudioClip::length() const { return static_cast<float>(frames_) / static_cast<float>(frequency_); }

void AudioClip::Make() const {
  std::call_once(made_, [this] {
    std::vector<float> made = make_ ? make_() : std::vector<float>();
    // The length was promised before the samples existed; keep to it.
    made.resize(static_cast<size_t>(frames_) * static_cast<size_t>(channels_), 0.0f);
    data_ = std::move(made);
    // Frees whatever the recipe captured, as it cannot run again.
    make_ = nullptr;
    ready_.store(true, std::memory_order_release);
  });
}

const std::vector<float>& AudioClip::data() const {
  if (!ready()) Make();
  return data_;
}

void AudioClip::Prepare() const {
  if (ready()) return;
  std::lock_guard lock(workerLock_);
  // The future is never taken out, so a worker is started at most once.
  if (worker_.valid()) return;
  try {
    worker_ = std::async(std::launch::async, [this] { Make(); });
  } catch (const std::system_error&) {
    // No thread to spare: the samples are made on first use instead.
  }
}

}  // namespace bd::engine
