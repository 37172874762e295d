#pragma once
// The test city: a square block of ground, a street grid, buildings of varied size
// and low walls, all axis-aligned boxes, the same for the same seed and parameters
// on every machine (own random generator, no library distributions).
//
//   citygen::CityBlock city = citygen::generate(7, {.size = 300, .colliderCount = 2000});
//   citygen::build(engine, city);   // one BoxCollider per box, on citygen::kLayer
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace citygen {

/// Layer of every collider `build` creates: 0 ("Default"), which NPC sight rays hit.
inline constexpr int kLayer = 0;

enum class BoxKind { Ground, Building, Wall };

struct Box {
  BoxKind kind = BoxKind::Building;
  engine::Vec3 center{0.f};  ///< world, metres; the box's middle, not its foot
  engine::Vec3 size{1.f};    ///< full size along x, y, z, metres
};

/// A street strip on the ground (y = 0), open for walking and driving.
struct Street {
  float minX = 0, minZ = 0, maxX = 0, maxZ = 0;  ///< world, metres
};

struct CityParams {
  float size = 300.f;          ///< metres, side of the square; the city is centred on the origin
  int colliderCount = 2000;    ///< boxes in all, the ground included; >= 1
  float blockPitch = 60.f;     ///< metres from one street's centre line to the next (rounded to fit size)
  float streetWidth = 12.f;    ///< metres
  float wallFraction = 0.2f;   ///< share of the non-ground boxes that are low walls, 0..1
  float minHeight = 4.f;       ///< building height range, metres
  float maxHeight = 40.f;
  float wallHeight = 1.2f;     ///< metres; low enough to be cover, not a building
  float wallThickness = 0.3f;  ///< metres
  float groundThickness = 1.f; ///< metres; the ground's top face is at y = 0
};

struct CityBlock {
  uint64_t seed = 0;
  CityParams params;
  std::vector<Box> boxes;  ///< [0] is the ground; then buildings, then walls
  std::vector<Street> streets;
};

/// Parameters that cannot make a city (non-positive sizes, streets wider than blocks,
/// more boxes than the lots can hold, ...); the message says which.
class CityError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

/// The city for a seed; throws CityError for parameters that cannot make one.
CityBlock generate(uint64_t seed, const CityParams& params = {});

/// Creates the city in the running scene: a root "City" with one child per box
/// ("Ground", "Building 12", "Wall 3"), each with a BoxCollider of the box's size on kLayer.
/// Returns the root.
engine::GameObject* build(engine::Engine& engine, const CityBlock& city);

/// The city as a scene file for the scene loader: a root "City" with one child per box,
/// named as `build` names them, each with a BoxCollider of the box's size on kLayer.
engine::Json toScene(const CityBlock& city);

}  // namespace citygen
