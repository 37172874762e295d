#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class Assets;

/// An image in memory: RGBA, 8 bits per channel, rows from the top.
class Texture : public Asset {
 public:
  int width = 0;   ///< pixels
  int height = 0;  ///< pixels
  std::vector<uint8_t> pixels;  ///< width * height * 4 bytes

  static constexpr int kMaxSide = 8192;  ///< pixels; larger images are refused at load

  /// RGBA of the pixel at (x, y) from the top left; transparent black outside the image.
  std::array<uint8_t, 4> pixel(int x, int y) const;

  /// A texture made in code (e.g. a generated icon); `rgba` must hold width * height * 4 bytes.
  static std::shared_ptr<Texture> fromPixels(int width, int height, std::vector<uint8_t> rgba);
  /// Decodes a PNG (or another format stb_image reads) under content/.
  static std::shared_ptr<Texture> load(Assets& assets, const std::string& path);
  Json reflectedFields() const override { return {{"path", path}, {"width", width}, {"height", height}}; }
};

}  // namespace engine
