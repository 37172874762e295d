#pragma once
// What the navigation mesh is built from: world-space triangles, plus the solid volumes they
// bound. Recast only sees surfaces, so the floor under a closed box (a building standing on the
// ground) would look walkable from the inside; the solids let the builder clear such floors.
//
// Static geometry of a scene (fromScene): every collider that
//   - is a box, sphere or capsule collider, enabled, on an object active in the hierarchy,
//   - is not a trigger,
//   - is on a layer in the settings' layerMask,
//   - and whose object, or any object above it, carries neither a CharacterMover nor a
//     NavMeshAgent (those move: players, NPCs and their body parts).
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Engine;
struct NavSettings;

class NavGeometry {
 public:
  /// A closed volume whose inside is never floor.
  struct Solid {
    enum class Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 center{0.f};              ///< box, sphere: world, metres
    glm::mat3 toLocal{1.f};        ///< box: world direction to box axes
    Vec3 halfExtents{0.f};         ///< box: metres
    Vec3 a{0.f}, b{0.f};           ///< capsule: segment ends, world, metres
    float radius = 0;              ///< sphere, capsule: metres
    Vec3 boundsMin{0.f}, boundsMax{0.f};  ///< world, metres

    /// The point lies inside, deeper than `margin` metres.
    bool contains(const Vec3& p, float margin = 0) const;
  };

  /// A single face; Recast judges its slope by the normal cross(b - a, c - a).
  void addTriangle(const Vec3& a, const Vec3& b, const Vec3& c);
  /// A box of full `size` (metres) centred at `center`, turned by `rotation`.
  void addBox(const Vec3& center, const Quat& rotation, const Vec3& size);
  void addSphere(const Vec3& center, float radius);
  /// A capsule around the segment a..b.
  void addCapsule(const Vec3& a, const Vec3& b, float radius);

  /// The scene's static geometry, by the rule at the top of this file.
  static NavGeometry fromScene(Engine& engine, const NavSettings& settings);

  const std::vector<float>& vertices() const { return verts_; }  ///< x, y, z per vertex
  const std::vector<int>& triangles() const { return tris_; }    ///< three vertex indices per face
  const std::vector<Solid>& solids() const { return solids_; }
  bool empty() const { return tris_.empty(); }
  /// World bounds of every vertex; both zero when empty.
  Vec3 boundsMin() const { return bmin_; }
  Vec3 boundsMax() const { return bmax_; }

  /// Changes whenever a triangle or a solid changes.
  uint64_t hash() const;

 private:
  int vertex(const Vec3& p);
  /// A face of a closed shape, wound so that its normal points away from `inside`.
  void outwardTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside);
  void addRoundShape(const Vec3& a, const Vec3& b, float radius);

  std::vector<float> verts_;
  std::vector<int> tris_;
  std::vector<Solid> solids_;
  Vec3 bmin_{0.f}, bmax_{0.f};
};

}  // namespace engine
