#include "engine/assets/AudioClip.h"

#include <cstdlib>
#include <limits>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "engine/assets/Assets.h"

namespace engine {

double AudioClip::length() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }

std::shared_ptr<AudioClip> AudioClip::load(Assets& assets, const std::string& path) {
  std::string data;
  try {
    data = assets.readFile(path);
  } catch (const AssetError& e) {
    throw AssetError("sound " + path + ": " + e.what());
  }
  if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    throw AssetError("sound " + path + ": file too large");
  int channels = 0, rate = 0;
  short* out = nullptr;
  int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
                                        &channels, &rate, &out);
  if (frames < 0 || channels <= 0 || rate <= 0) {
    std::free(out);
    throw AssetError("sound " + path + ": not a readable Ogg Vorbis file");
  }
  auto clip = std::make_shared<AudioClip>();
  clip->channels = channels;
  clip->rate = rate;
  if (out) clip->samples.assign(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels));
  std::free(out);
  return clip;
}

}  // namespace engine
