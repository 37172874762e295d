#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/Texture.h"

namespace engine {

/// A texture, or a rectangle of one (an atlas entry).
class Sprite : public Asset {
 public:
  struct Rect {
    int x = 0, y = 0;           ///< pixels from the texture's top left
    int width = 0, height = 0;  ///< pixels
  };
  std::shared_ptr<Texture> texture;
  Rect rect;

  /// The whole texture, or `rect` of it; AssetError when the rectangle leaves the texture.
  static std::shared_ptr<Sprite> of(std::shared_ptr<Texture> texture, std::optional<Rect> rect = {});
  /// A PNG path (the whole image) or a sprite file {"texture": "textures/atlas.png", "rect": [x, y, w, h]}.
  static std::shared_ptr<Sprite> load(Assets& assets, const std::string& path);
  Json reflectedFields() const override;
};

}  // namespace engine
