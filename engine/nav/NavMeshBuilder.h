#pragma once
// The Recast pipeline: the geometry's bounds are cut into square tiles (NavSettings::tileSize
// cells a side) that are voxelised, filtered, partitioned and turned into Detour polygons on
// several threads at once; the tiles then join one Detour mesh in a fixed order, so the same
// input gives the same mesh whatever the thread count.
//
// Beyond Recast's own steps, floors inside the geometry's solids are cleared: a building's
// footprint on the ground never becomes an island of mesh inside the building.
#include <memory>

namespace engine {

class NavGeometry;
class NavMesh;
struct NavSettings;

class NavMeshBuilder {
 public:
  /// Throws NavMeshError with Recast's reason when a tile cannot be built.
  static std::unique_ptr<NavMesh> build(const NavGeometry& geometry, const NavSettings& settings);
};

}  // namespace engine
