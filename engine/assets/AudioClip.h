#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class Assets;

/// A decoded sound: 16-bit samples, channels interleaved.
class AudioClip : public Asset {
 public:
  int channels = 0;              ///< 1 mono, 2 stereo
  int rate = 0;                  ///< samples per second, per channel
  std::vector<int16_t> samples;  ///< frames() * channels values

  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  double length() const;  ///< seconds

  /// Decodes an Ogg Vorbis file under content/.
  static std::shared_ptr<AudioClip> load(Assets& assets, const std::string& path);
  Json reflectedFields() const override {
    return {{"path", path}, {"channels", channels}, {"rate", rate}, {"length", length()}};
  }
};

}  // namespace engine
