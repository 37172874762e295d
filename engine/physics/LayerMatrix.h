#pragma once
// The 32 layers: their names and which pairs collide. Read from content/settings/physics.json:
//
//   { "layers": ["Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", ...],
//     "ignoreLayerCollisions": [["Default", "Water"], [8, 9]] }
//
// A missing file or key means unnamed layers that all collide with each other. Entries
// that name no layer are logged and skipped.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"

namespace engine {

class Log;

inline constexpr int kLayerCount = 32;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
/// What a query hits unless told otherwise: every layer but 2, "Ignore Raycast".
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

class LayerMatrix {
 public:
  LayerMatrix();
  void load(const Json& settings, Log& log);

  /// Name of a layer; empty when unnamed or out of range.
  const std::string& name(int layer) const;
  /// Layer of a name, or -1.
  int layer(std::string_view name) const;
  /// Mask of the named layers (bit i = layer i); unknown names are left out.
  uint32_t mask(std::initializer_list<std::string_view> names) const;

  bool collide(int a, int b) const;
  void setCollide(int a, int b, bool on);
  /// Layers that collide with `layer` (bit i = layer i).
  uint32_t collisionMask(int layer) const;

 private:
  std::array<std::string, kLayerCount> names_;
  std::array<uint32_t, kLayerCount> masks_;
};

}  // namespace engine
