#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bd::engine {

// A sound held in memory: interleaved float samples in -1 .. 1. Clips are shared and never
// change once made, so players and back ends may cache what they derive from them.
//
// A clip can also be made from a recipe whose samples are only produced when first needed: its
// length is known at once, so silent back ends never pay for samples nobody hears, and a real
// back end can have long ones made on a worker thread (Prepare) while the game goes on.
class AudioClip {
 public:
  using Maker = std::function<std::vector<float>()>;

  AudioClip(std::string name, std::vector<float> data, int frequency, int channels = 1);
  // `frames` sample frames that `make` produces on first need (more are cut, fewer padded with silence).
  AudioClip(std::string name, int frames, Maker make, int frequency, int channels = 1);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  // Seconds.
  float length() const;
  // Sample frames (one sample per channel each).
  int samples() const { return frames_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // The samples; a clip made from a recipe makes them here (or waits for Prepare's worker).
  const std::vector<float>& data() const;
  // True once the samples are in memory.
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  // Starts making the samples on a worker thread; no effect when they are made or being made.
  void Prepare() const;
  // Unique for the life of the process (never reused, unlike an address).
  uint64_t id() const { return id_; }

 private:
  void Make() const;

  std::string name_;
  mutable std::vector<float> data_;
  int frequency_;
  int channels_;
  int frames_ = 0;
  uint64_t id_;
  mutable Maker make_;
  mutable std::once_flag made_;
  mutable std::atomic<bool> ready_{false};
  mutable std::mutex workerLock_;
  // Last, so a running worker is waited for before anything it writes goes away.
  mutable std::future<void> worker_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace bd::engine
