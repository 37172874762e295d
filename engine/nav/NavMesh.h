#pragma once
// A navigation mesh on Detour: square tiles of convex polygons, built with Recast from a
// scene's static geometry (NavMeshBuilder) or read from a baked file (NavMeshCache).
//
// Queries take world positions in metres. A position counts as "near the mesh" when a
// polygon lies within the query box: by default 2 agent radii sideways (at least two cells)
// and half the agent's height plus the climb up or down. The queries share one search
// state: call them from the frame thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/math/Math.h"
#include "engine/nav/NavHit.h"
#include "engine/nav/NavPath.h"

class dtNavMesh;
struct dtNavMeshParams;

namespace engine {

class NavGeometry;
struct NavSettings;

/// A mesh that cannot be built or read; the message says why.
class NavMeshError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What the mesh was built for, kept in a baked file with it.
struct NavMeshInfo {
  float agentRadius = 0;  ///< metres
  float agentHeight = 0;  ///< metres
  float maxClimb = 0;     ///< metres
  float cellSize = 0;     ///< metres
  float cellHeight = 0;   ///< metres
};

class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  /// Builds with Recast; throws NavMeshError when Recast cannot (the mesh would be too big, ...).
  /// Empty geometry gives an empty mesh, on which nothing is near.
  static std::unique_ptr<NavMesh> build(const NavGeometry& geometry, const NavSettings& settings);
  /// The stamp a mesh built from this geometry with these settings carries.
  static uint64_t stampFor(const NavGeometry& geometry, const NavSettings& settings);

  uint64_t stamp() const { return stamp_; }
  const NavMeshInfo& info() const { return info_; }
  int tileCount() const;
  int polygonCount() const;
  bool empty() const { return polygonCount() == 0; }
  /// Milliseconds the build took (0 for a mesh read from a file).
  double buildMilliseconds() const { return buildMs_; }

  /// Half size of the default query box, metres.
  Vec3 queryExtents() const;

  /// The closest point on the mesh within the box of half size `halfExtents` around `p`.
  std::optional<Vec3> nearestPoint(const Vec3& p, const Vec3& halfExtents) const;
  std::optional<Vec3> nearestPoint(const Vec3& p) const { return nearestPoint(p, queryExtents()); }
  /// The closest point on the mesh no further than `maxDistance` metres from `p`.
  std::optional<Vec3> samplePosition(const Vec3& p, float maxDistance) const;
  /// The straight path from `from` to `to`, both snapped to the mesh. Reuses `out`'s storage.
  void findPath(const Vec3& from, const Vec3& to, NavPath& out) const;
  NavPath findPath(const Vec3& from, const Vec3& to) const;
  /// Walks the mesh's surface from `from` towards `to` (seen from above) and stops at the first edge.
  /// `from` must be near the mesh; otherwise the result is a hit at `from` with distance 0.
  NavHit raycast(const Vec3& from, const Vec3& to) const;

  /// Detour's mesh, for the crowd.
  dtNavMesh& detour() const;

 private:
  friend class NavMeshBuilder;
  friend class NavMeshCache;
  struct Impl;
  NavMesh();
  /// Sets up an empty tile grid; throws NavMeshError when Detour refuses it.
  void create(const dtNavMeshParams& params, const NavMeshInfo& info, uint64_t stamp);
  /// Adds a tile made by dtCreateNavMeshData (or read back): the mesh owns `data` from here on,
  /// also when it throws.
  void addTile(unsigned char* data, int size);

  std::unique_ptr<Impl> impl_;
  uint64_t stamp_ = 0;
  NavMeshInfo info_;
  double buildMs_ = 0;
};

}  // namespace engine
