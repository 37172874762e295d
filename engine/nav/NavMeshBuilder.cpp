/*
 * Turns triangles and solids into a tiled Detour mesh. The build first sizes the tile grid and
 * converts metres to cells, then sorts faces and solids into one job per tile. Worker threads take
 * jobs from a shared counter and run the Recast steps, each writing only to the job it took. After
 * all threads are joined, the calling thread checks the errors, sizes Detour's polygon numbering
 * from the largest tile, creates the mesh and adds the tiles in row order.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSettings.h"

namespace engine {

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxRefBits = 22;  // Detour's 32-bit polygon refs keep at least 10 bits of salt

/// Keeps Recast's first error so that a failed tile can say why.
class Context : public rcContext {
 public:
  // true switches rcContext's logging on; without it doLog is not called and a failed tile has no
  // reason to give.
  Context() : rcContext(true) {}
  std::string error;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR && error.empty() && msg) error.assign(msg, len > 0 ? static_cast<size_t>(len) : 0);
  }
};

// Recast and Detour objects must go back through their own free functions, not delete. With these
// deleters each early return in buildTile releases what was made so far.
struct FreeHeightfield { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct FreeCompact { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct FreeContours { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct FreePolyMesh { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct FreeDetail { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };
struct FreeTile { void operator()(unsigned char* p) const { dtFree(p); } };

// Work for one tile: the face and solid lists are filled before the threads start, the rest by the
// thread that takes the job. No data and an empty error together mean a tile with nothing to walk
// on, which is not a failure.
struct TileJob {
  int tx = 0, ty = 0;
  std::vector<int> tris;    // vertex indices, three per face
  std::vector<int> solids;  // indices into the geometry's solids
  std::unique_ptr<unsigned char, FreeTile> data;
  int size = 0;
  int polys = 0;
  std::string error;
};

// Smallest power of two not below v: 5 gives 8, 8 stays 8, and 0 or 1 gives 1.
int nextPow2(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}
// Bits needed to number v things, rounded up: 8 gives 3, 9 gives 4, 1 gives 0.
int log2i(int v) {
  int r = 0;
  while ((1 << r) < v) ++r;
  return r;
}

/// Floors whose standing space lies inside a solid are not floors (the ground under a building).
void clearSolidInteriors(rcCompactHeightfield& chf, const NavGeometry& g, const std::vector<int>& solids,
                         float agentHeight) {
  const float cs = chf.cs, ch = chf.ch;
  for (int si : solids) {
    const NavGeometry::Solid& s = g.solids()[static_cast<size_t>(si)];
    // The solid's bounds become cell columns clipped to this tile's grid, border included. A solid
    // wholly outside leaves a first index above the last, and the loops do not run.
    int x0 = std::max(0, static_cast<int>(std::floor((s.boundsMin.x - chf.bmin[0]) / cs)));
    int x1 = std::min(chf.width - 1, static_cast<int>(std::floor((s.boundsMax.x - chf.bmin[0]) / cs)));
    int z0 = std::max(0, static_cast<int>(std::floor((s.boundsMin.z - chf.bmin[2]) / cs)));
    int z1 = std::min(chf.height - 1, static_cast<int>(std::floor((s.boundsMax.z - chf.bmin[2]) / cs)));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const rcCompactCell& cell = chf.cells[x + z * chf.width];
        for (unsigned i = cell.index, end = cell.index + cell.count; i < end; ++i) {
          if (chf.areas[i] == RC_NULL_AREA) continue;
          const rcCompactSpan& span = chf.spans[i];
          float floorY = chf.bmin[1] + static_cast<float>(span.y) * ch;
          // Tests the middle of the standing space, not the floor itself, so a floor on top of a
          // solid is not taken for its inside. With a 2 m agent the probe sits 1 m up in the open,
          // but 0.6 m up under a 1.2 m ceiling.
          float probe = 0.5f * std::min(static_cast<float>(span.h) * ch, agentHeight);
          Vec3 p(chf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs, floorY + probe,
                 chf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs);
          if (s.contains(p)) chf.areas[i] = RC_NULL_AREA;
        }
      }
  }
}

// Runs on several threads at once: the geometry, settings and base config are only read, and
// results go to `job` alone. The config is copied because the horizontal bounds differ per tile.
void buildTile(TileJob& job, const NavGeometry& g, const NavSettings& s, const rcConfig& base, const Vec3& origin,
               float tileWorld) {
  if (job.tris.empty()) return;
  Context ctx;
  rcConfig c = base;
  // The grid reaches one border beyond the tile on each side, so that walls and floors just across
  // the edge shape this tile as they do its neighbour.
  const float border = static_cast<float>(c.borderSize) * c.cs;
  c.bmin[0] = origin.x + static_cast<float>(job.tx) * tileWorld - border;
  c.bmin[2] = origin.z + static_cast<float>(job.ty) * tileWorld - border;
  c.bmax[0] = origin.x + static_cast<float>(job.tx + 1) * tileWorld + border;
  c.bmax[2] = origin.z + static_cast<float>(job.ty + 1) * tileWorld + border;

  auto fail = [&](const char* step) {
    job.error = std::string(step) + (ctx.error.empty() ? "" : ": " + ctx.error);
  };
  const float* verts = g.vertices().data();
  const int nverts = static_cast<int>(g.vertices().size() / 3);
  const int ntris = static_cast<int>(job.tris.size() / 3);

  std::unique_ptr<rcHeightfield, FreeHeightfield> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch))
    return fail("cannot make the voxel grid");
  // Faces start as unwalkable and the next call marks those within the slope limit. Steep faces
  // are still voxelised, so they block the way as walls.
  std::vector<unsigned char> areas(static_cast<size_t>(ntris), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, c.walkableSlopeAngle, verts, nverts, job.tris.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nverts, job.tris.data(), areas.data(), ntris, *hf, c.walkableClimb))
    return fail("cannot voxelise the triangles");
  // The order counts: the first filter makes low obstacles that can be stepped onto walkable, then
  // the other two remove ledges and places too low to stand in.
  rcFilterLowHangingWalkableObstacles(&ctx, c.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, c.walkableHeight, c.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, c.walkableHeight, *hf);

  std::unique_ptr<rcCompactHeightfield, FreeCompact> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, c.walkableHeight, c.walkableClimb, *hf, *chf))
    return fail("cannot compact the voxels");
  // The full voxel grid is not needed any more; freeing it now lowers peak memory while several
  // tiles are in progress.
  hf.reset();
  // Must come before the erosion, so that the agent's radius is also kept off the edge of a
  // cleared footprint, and before the regions, which would otherwise include it.
  clearSolidInteriors(*chf, g, job.solids, s.agentHeight);
  if (!rcErodeWalkableArea(&ctx, c.walkableRadius, *chf)) return fail("cannot keep the agent radius off the walls");
  // rcBuildRegions grows its regions from this field, so it has to exist first.
  if (!rcBuildDistanceField(&ctx, *chf)) return fail("cannot build the distance field");
  if (!rcBuildRegions(&ctx, *chf, c.borderSize, c.minRegionArea, c.mergeRegionArea))
    return fail("cannot partition the floor");

  std::unique_ptr<rcContourSet, FreeContours> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, c.maxSimplificationError, c.maxEdgeLen, *cset))
    return fail("cannot trace the floor's outlines");
  if (cset->nconts == 0) return;
  std::unique_ptr<rcPolyMesh, FreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, c.maxVertsPerPoly, *pmesh)) return fail("cannot make polygons");
  std::unique_ptr<rcPolyMeshDetail, FreeDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, c.detailSampleDist, c.detailSampleMaxError, *dmesh))
    return fail("cannot make the height detail");
  if (pmesh->npolys == 0) return;
  // Vertex indices are 16 bits wide and dtCreateNavMeshData refuses this many; checking here gives
  // a message that names the setting to change.
  if (pmesh->nverts >= 0xffff) {
    job.error = "a tile has more than 65534 vertices: lower tileSize";
    return;
  }
  // Detour's default query filter skips polygons whose flags are 0, so without this step no query
  // using it would find the mesh.
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // These three are in metres, unlike the config's fields of the same names, which count cells.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.maxClimb;
  p.tileX = job.tx;
  p.tileY = job.ty;
  p.tileLayer = 0;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = c.cs;
  p.ch = c.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) {
    job.error = "Detour cannot pack the tile's polygons";
    return;
  }
  // The block came from Detour's allocator, which is why the job's deleter is dtFree.
  job.data.reset(data);
  job.size = size;
  job.polys = pmesh->npolys;
}

}  // namespace

std::unique_ptr<NavMesh> NavMeshBuilder::build(const NavGeometry& g, const NavSettings& s) {
  auto started = std::chrono::steady_clock::now();
  // The constructor is private and open to this class as a friend; std::make_unique could not call
  // it.
  std::unique_ptr<NavMesh> mesh(new NavMesh());
  const NavMeshInfo info{s.agentRadius, s.agentHeight, s.maxClimb, s.cellSize, s.cellHeight};
  const uint64_t stamp = NavMesh::stampFor(g, s);
  const float tileWorld = static_cast<float>(s.tileSize) * s.cellSize;

  dtNavMeshParams params{};
  params.tileWidth = params.tileHeight = tileWorld;
  // Without geometry there are no bounds to divide into tiles: the smallest grid is created and no
  // tile is added.
  if (g.empty()) {
    params.maxTiles = 1;
    params.maxPolys = 1;
    mesh->create(params, info, stamp);
    return mesh;
  }

  const Vec3 bmin = g.boundsMin(), bmax = g.boundsMax();
  // Counted in double and checked against 2^22 (4194304) before the casts below, since a huge
  // scene could overflow int.
  const double tilesX = std::ceil(static_cast<double>(bmax.x - bmin.x) / tileWorld);
  const double tilesZ = std::ceil(static_cast<double>(bmax.z - bmin.z) / tileWorld);
  if (tilesX * tilesZ > static_cast<double>(1 << kMaxRefBits))
    throw NavMeshError("the geometry spans " + std::to_string(static_cast<long long>(tilesX * tilesZ)) +
                       " tiles: raise tileSize or cellSize");
  // A scene with no extent along an axis gives 0 tiles there; it still needs one.
  const int tw = std::max(1, static_cast<int>(tilesX)), th = std::max(1, static_cast<int>(tilesZ));

  rcConfig base{};
  base.cs = s.cellSize;
  base.ch = s.cellHeight;
  base.walkableSlopeAngle = s.maxSlope;
  // Rounding goes against the agent: height and radius up, climb down. With cells 0.25 m high, a
  // height of 1.8 m is 7.2 cells and becomes 8, while a climb of 0.4 m is 1.6 cells and becomes 1.
  base.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  base.walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
  base.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  base.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
  base.maxSimplificationError = s.edgeMaxError;
  // The settings give a side length but Recast wants an area in cells: a side of 8 becomes 64.
  base.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  base.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  base.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  base.tileSize = s.tileSize;
  // The border must hold the eroded radius plus some padding. With a radius of 3 cells it is 6, so
  // a 64-cell tile is voxelised on a 76-cell grid.
  base.borderSize = base.walkableRadius + 3;
  base.width = base.height = s.tileSize + base.borderSize * 2;
  base.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.f : s.cellSize * s.detailSampleDistance;
  base.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  // The height range is shared by all tiles; buildTile fills in x and z.
  base.bmin[1] = bmin.y;
  base.bmax[1] = bmax.y;

  // Every face and solid goes to each tile its bounds (plus the tile border) overlap.
  std::vector<TileJob> jobs(static_cast<size_t>(tw) * static_cast<size_t>(th));
  for (int ty = 0; ty < th; ++ty)
    for (int tx = 0; tx < tw; ++tx) {
      jobs[static_cast<size_t>(ty * tw + tx)].tx = tx;
      jobs[static_cast<size_t>(ty * tw + tx)].ty = ty;
    }
  const float border = static_cast<float>(base.borderSize) * s.cellSize;
  // Gives the first and last tile a span touches once widened by the border. With 16 m tiles and a
  // 1 m border, a span from 15.5 to 15.8 m covers tiles 0 and 1, as it lies in the border of tile
  // 1. Clamping keeps a span on the far edge in the last tile.
  auto tileRange = [&](float lo, float hi, float orig, int count, int& a, int& b) {
    a = std::clamp(static_cast<int>(std::floor((lo - border - orig) / tileWorld)), 0, count - 1);
    b = std::clamp(static_cast<int>(std::floor((hi + border - orig) / tileWorld)), 0, count - 1);
  };
  const auto& verts = g.vertices();
  const auto& tris = g.triangles();
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    float lx = verts[static_cast<size_t>(tris[t]) * 3], hx = lx;
    float lz = verts[static_cast<size_t>(tris[t]) * 3 + 2], hz = lz;
    for (size_t k = 1; k < 3; ++k) {
      float x = verts[static_cast<size_t>(tris[t + k]) * 3], z = verts[static_cast<size_t>(tris[t + k]) * 3 + 2];
      lx = std::min(lx, x), hx = std::max(hx, x), lz = std::min(lz, z), hz = std::max(hz, z);
    }
    int x0, x1, z0, z1;
    tileRange(lx, hx, bmin.x, tw, x0, x1);
    tileRange(lz, hz, bmin.z, th, z0, z1);
    for (int ty = z0; ty <= z1; ++ty)
      for (int tx = x0; tx <= x1; ++tx) {
        // A face is copied whole into each tile it may touch; Recast clips it to the grid when
        // voxelising. Jobs are stored row by row, tile (tx, ty) at ty * tw + tx.
        auto& list = jobs[static_cast<size_t>(ty * tw + tx)].tris;
        list.insert(list.end(), tris.begin() + static_cast<std::ptrdiff_t>(t),
                    tris.begin() + static_cast<std::ptrdiff_t>(t + 3));
      }
  }
  for (size_t i = 0; i < g.solids().size(); ++i) {
    const auto& sol = g.solids()[i];
    int x0, x1, z0, z1;
    tileRange(sol.boundsMin.x, sol.boundsMax.x, bmin.x, tw, x0, x1);
    tileRange(sol.boundsMin.z, sol.boundsMax.z, bmin.z, th, z0, z1);
    for (int ty = z0; ty <= z1; ++ty)
      for (int tx = x0; tx <= x1; ++tx) jobs[static_cast<size_t>(ty * tw + tx)].solids.push_back(static_cast<int>(i));
  }

  // hardware_concurrency() may return 0 when it cannot tell; the clamp then gives one thread. More
  // threads than tiles would have nothing to do.
  unsigned threads = s.buildThreads > 0 ? static_cast<unsigned>(s.buildThreads) : std::thread::hardware_concurrency();
  threads = std::clamp(threads, 1u, static_cast<unsigned>(jobs.size()));
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands out each index once, so no two threads share a job and slow tiles
    // do not hold up a fixed share of the others.
    for (size_t i = next++; i < jobs.size(); i = next++) {
      // An exception leaving a std::thread ends the program, so it is stored as the tile's error
      // and reported after the join.
      try {
        buildTile(jobs[i], g, s, base, bmin, tileWorld);
      } catch (const std::exception& e) {
        jobs[i].error = e.what();
      }
    }
  };
  if (threads == 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    // The calling thread works too, so the pool holds one fewer. The joins must finish before the
    // jobs are read below.
    pool.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
  }

  // Going through the jobs in tile order, not in order of completion, means that with several
  // failed tiles the first in the grid is reported.
  int maxPolys = 1;
  for (const TileJob& j : jobs) {
    if (!j.error.empty())
      throw NavMeshError("tile " + std::to_string(j.tx) + "," + std::to_string(j.ty) + ": " + j.error);
    maxPolys = std::max(maxPolys, j.polys);
  }
  params.orig[0] = bmin.x;
  params.orig[1] = bmin.y;
  params.orig[2] = bmin.z;
  // Detour numbers tiles and polygons in bit fields, hence powers of two. 15 tiles become 16 (4
  // bits) and 300 polygons become 512 (9 bits): 13 of the 22 bits.
  params.maxTiles = nextPow2(tw * th);
  params.maxPolys = nextPow2(maxPolys);
  if (log2i(params.maxTiles) + log2i(params.maxPolys) > kMaxRefBits)
    throw NavMeshError("the mesh needs " + std::to_string(tw * th) + " tiles of up to " + std::to_string(maxPolys) +
                       " polygons, more than Detour can number: raise cellSize or change tileSize");
  mesh->create(params, info, stamp);
  // Ownership is released before the call because addTile owns the block even when it throws;
  // keeping it here would free it twice.
  for (TileJob& j : jobs)
    if (j.data) mesh->addTile(j.data.release(), j.size);
  mesh->buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return mesh;
}

}  // namespace engine
