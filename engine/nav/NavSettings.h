#pragma once
// How the navigation mesh is built and how agents are placed on it: content/settings/nav.json.
// A missing file gives these defaults; a value of the wrong kind or out of range is logged
// and its default kept, so a typo never stops a scene from getting a mesh.
#include <cstdint>
#include <string>

#include "engine/core/Reflection.h"

namespace engine {

class Log;

struct NavSettings {
  // ---- the agent the mesh is built for ----
  float agentRadius = 0.5f;  ///< metres kept between the mesh's edge and walls
  float agentHeight = 2.f;   ///< metres of clearance needed above the floor
  float maxClimb = 0.4f;     ///< metres: the highest step walked up
  float maxSlope = 45.f;     ///< degrees: the steepest floor walked on

  // ---- voxels and polygons ----
  float cellSize = 0.25f;          ///< metres, horizontal voxel size
  float cellHeight = 0.1f;         ///< metres, vertical voxel size
  int tileSize = 128;              ///< cells along a tile's side
  float regionMinSize = 8.f;       ///< cells: smaller isolated islands are dropped (side of a square)
  float regionMergeSize = 20.f;    ///< cells: smaller regions merge with neighbours (side of a square)
  float edgeMaxLength = 12.f;      ///< metres: longest polygon edge along a wall
  float edgeMaxError = 1.3f;       ///< cells: how far a simplified wall edge may stray from the voxels
  float detailSampleDistance = 6.f;  ///< cells between height samples of the detail mesh
  float detailSampleMaxError = 1.f;  ///< cell heights the detail mesh may stray from the voxels

  // ---- what is baked ----
  uint32_t layerMask = 0xffffffffu;  ///< bit i = layer i; colliders on other layers are left out
  int buildThreads = 0;              ///< 0 = one per core

  // ---- run time ----
  int maxAgents = 256;  ///< agents the crowd holds before it grows (each growth re-adds all agents)

  /// Settings from a nav.json object; every bad value is logged with its name and replaced by its default.
  static NavSettings fromJson(const Json& json, Log& log);

  // The ranges a setting may take (and so a mesh baked from them), metres unless said.
  static constexpr float kMaxAgentRadius = 20.f;
  static constexpr float kMinAgentHeight = 0.1f, kMaxAgentHeight = 50.f;
  static constexpr float kMaxClimb = 20.f;
  static constexpr float kMinCellSize = 0.05f, kMaxCellSize = 5.f;
  static constexpr float kMinCellHeight = 0.02f, kMaxCellHeight = 5.f;
  static constexpr int kMinTileSize = 16, kMaxTileSize = 1024;  ///< cells

  /// Changes whenever a value that shapes the mesh changes (run-time values are left out).
  uint64_t buildHash() const;
};

}  // namespace engine
