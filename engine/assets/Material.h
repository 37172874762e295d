#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Texture.h"
#include "engine/math/Math.h"

namespace engine {

/// How a surface is drawn: main texture, colour and named float properties.
/// One shared instance per path: a change made at run time is seen by every user.
class Material : public Asset {
 public:
  std::shared_ptr<Texture> mainTexture;  ///< may be empty
  Vec4 color{1.f, 1.f, 1.f, 1.f};        ///< RGBA, 0..1

  float getFloat(std::string_view name, float fallback = 0.f) const;
  void setFloat(std::string_view name, float value);
  bool hasFloat(std::string_view name) const;
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

  /// content/materials/NAME.json: {"mainTexture": "textures/x.png", "color": [r, g, b, a], "floats": {"name": 0.5}}.
  static std::shared_ptr<Material> load(Assets& assets, const std::string& path);
  Json reflectedFields() const override;

 private:
  std::map<std::string, float, std::less<>> floats_;
};

}  // namespace engine
