#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bd::engine {

// A sound held in memory: interleaved float samples in -1 .. 1. Clips are shared and never
// change once made, so players and back ends may cache what they derive from them.
class AudioClip {
 public:
  AudioClip(std::string name, std::vector<float> data, int frequency, int channels = 1);

  const std::string& name() const { return name_; }
  // Seconds.
  float length() const;
  // Sample frames (one sample per channel each).
  int samples() const { return static_cast<int>(data_.size() / static_cast<size_t>(channels_)); }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  const std::vector<float>& data() const { return data_; }
  // Unique for the life of the process (never reused, unlike an address).
  uint64_t id() const { return id_; }

 private:
  std::string name_;
  std::vector<float> data_;
  int frequency_;
  int channels_;
  uint64_t id_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace bd::engine
