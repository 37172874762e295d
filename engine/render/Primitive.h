#pragma once
// The built-in shapes a MeshRenderer draws. Each is unit sized and centred on its object, so
// the Transform's scale sizes it:
//   box       1 × 1 × 1
//   sphere    diameter 1
//   capsule   1 tall along y, diameter 0.5 (a standing figure at scale [1, 1.8, 1] is 1.8 m)
//   cylinder  1 tall along y, diameter 1
//   plane     1 × 1 in x and z, facing up (+y)
//   quad      1 × 1 in x and y, facing -z (towards a camera that looks along +z)
// Scene files name them in lowercase: "mesh": "box".
#include <optional>
#include <string_view>

#include "engine/core/Reflection.h"

namespace engine {

enum class Primitive { Box, Sphere, Capsule, Cylinder, Plane, Quad };

inline constexpr int kPrimitiveCount = 6;

/// "box", "sphere", ...
std::string_view primitiveName(Primitive p);
/// The primitive of a scene name; nothing for a name that is not one.
std::optional<Primitive> primitiveNamed(std::string_view name);

/// Scene files write a primitive by name; an unknown name fails the load listing the names.
template <>
struct FieldCodec<Primitive, void> {
  static constexpr ValueKind kind = ValueKind::Text;
  static Json get(const Primitive& p) { return std::string(primitiveName(p)); }
  static void set(Primitive& p, const Json& j, FieldContext&);
};

}  // namespace engine
