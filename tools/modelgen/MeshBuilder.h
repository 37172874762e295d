#pragma once
// Flat-shaded low-poly shapes added into one glTF mesh, one primitive per material. Every face
// gets its own corners, so each keeps its own normal (the faceted look), and is wound so that
// cross(b - a, c - a) points outwards, as the engine's renderer expects.
#include <vector>

#include "tools/modelgen/GenModel.h"

namespace modelgen {

/// How a face's corners find their place on the material's texture.
enum class Uv {
  Point,   ///< every corner at `uvPoint`: a flat colour taken from the texture
  Face,    ///< the whole texture across each face, upright as seen from outside
  Front,   ///< the whole texture on faces looking forward (+z), `uvPoint` elsewhere
  Sides,   ///< the whole texture on faces looking left or right (x), `uvPoint` elsewhere
};

struct Paint {
  int material = 0;
  Vec4 color{1.f};
  Uv uv = Uv::Point;
  Vec2 uvPoint{0.5f, 0.5f};
  int joint = 0;
};

/// A plain colour of material 0 (the vertex-coloured one), on joint 0.
inline Paint colour(const Vec4& c) { return Paint{0, c, Uv::Point, {0.5f, 0.5f}, 0}; }

class MeshBuilder {
 public:
  /// A convex solid of 8 corners: 0-3 the bottom ring, 4-7 the top ring, both in the same
  /// turning order. Each corner already in model space.
  void hexahedron(const Vec3 (&c)[8], const Paint& paint);
  /// A box of `size` centred at `centre`, turned by `rotation`.
  void box(const Vec3& centre, const Vec3& size, const Paint& paint, const Quat& rotation = Quat(1.f, 0.f, 0.f, 0.f));
  /// A box whose top face (+y) is `topScale` times its bottom in x and z, shifted by `topShift` in z.
  void taperedBox(const Vec3& centre, const Vec3& size, const Vec2& topScale, float topShift, const Paint& paint,
                  const Quat& rotation = Quat(1.f, 0.f, 0.f, 0.f));
  /// An n-sided prism (or cone, when one radius is 0) along `axis` from `from` to `to`.
  void prism(const Vec3& from, const Vec3& to, float radiusFrom, float radiusTo, int sides, const Paint& paint,
             float spin = 0.f);
  /// A faceted sphere squashed to `radii`.
  void sphere(const Vec3& centre, const Vec3& radii, int rings, int segments, const Paint& paint);

  /// The primitives made so far, one per material used.
  std::vector<GenPrimitive> primitives() const;
  bool empty() const { return prims_.empty(); }

 private:
  GenPrimitive& of(int material);
  // A flat polygon (3 or more corners, convex); `inside` is any point behind it.
  void face(const std::vector<Vec3>& corners, const Vec3& inside, const Paint& paint);

  std::vector<GenPrimitive> prims_;
};

}  // namespace modelgen
