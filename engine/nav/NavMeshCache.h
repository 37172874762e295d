#pragma once
// Baked navigation meshes (content/navmesh/<scene>.<stamp>.bin, written by krv-navbake).
//
// A file holds a stamp: the hash of the geometry and settings its mesh was built from
// (NavMesh::stampFor). A file whose stamp differs from the scene's is stale and is never used.
// Every part of a file is checked before Detour sees it (a checksum over the file, each
// tile's sizes and indices), so a damaged file is reported, not trusted.
//
// Layout, little-endian: "KRVNAVM1", u32 format, u64 stamp, 5 f32 agent radius, agent height,
// climb, cell size, cell height, Detour's grid (3 f32 origin, f32 tile width, f32 tile height,
// i32 max tiles, i32 max polygons), u32 tile count, then per tile u32 size and Detour's tile
// bytes, and last a u64 FNV-1a checksum of everything before it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshCache {
 public:
  enum class Status { Loaded, Missing, Stale, Broken };
  struct Result {
    Status status = Status::Missing;
    std::unique_ptr<NavMesh> mesh;  ///< only when Loaded
    std::string message;            ///< why it was not loaded, naming the file
  };

  /// Reads `path` if its stamp is `expectedStamp`.
  static Result read(const std::filesystem::path& path, uint64_t expectedStamp);
  /// Writes the mesh (to a temporary file first, so a failed write leaves the old file whole).
  /// Throws NavMeshError when the file cannot be written.
  static void write(const std::filesystem::path& path, const NavMesh& mesh);
  /// The stamp of a file that reads as a cache, without checking its tiles; 0 when it does not.
  static uint64_t stampOf(const std::filesystem::path& path);
};

}  // namespace engine
