/*
 * Holds a Detour navigation mesh with its query object and answers nearest-point, path and ray
 * queries on it. create allocates and initialises both and must come before addTile; until then
 * queries return empty, invalid or blocked results. Path and ray queries first snap their start,
 * and for paths also the goal, to a polygon within queryExtents, then run Detour from there. The
 * const queries share the scratch buffers in Impl, so findPath and raycast calls on one mesh must
 * not overlap between threads.
 */
#include "engine/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavHash.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavSettings.h"

namespace engine {

namespace {
constexpr int kMaxSearchNodes = 4096;  // A* nodes: enough for a path across a 300 m city
// A corridor that does not fit stops short of the goal polygon, and findPath then reports it as
// Partial.
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 256;
// Bumped whenever the builder's output for the same input changes, so older bakes go stale.
constexpr uint32_t kBuilderVersion = 1;

// Relies on x, y and z lying next to each other as floats. The pointer is good only while v lives.
const float* v3(const Vec3& v) { return &v.x; }
}  // namespace

struct NavMesh::Impl {
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  dtPolyRef polys[kMaxPathPolys];
  float straight[kMaxCorners * 3];

  ~Impl() {
    // The query refers to the mesh, so it goes first. Both calls accept null, which covers a mesh
    // that create never filled or left half done.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
  }
  // Returns 0 when no polygon is in reach, and writes out only on success.
  dtPolyRef nearest(const Vec3& p, const Vec3& ext, Vec3& out) const {
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(query->findNearestPoly(v3(p), v3(ext), &filter, &ref, pt)) || !ref) return 0;
    // Detour picks among polygons whose bounds touch the box, so the point itself may lie outside it.
    Vec3 d = glm::abs(Vec3(pt[0], pt[1], pt[2]) - p);
    if (d.x > ext.x || d.y > ext.y || d.z > ext.z) return 0;
    out = {pt[0], pt[1], pt[2]};
    return ref;
  }
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

std::unique_ptr<NavMesh> NavMesh::build(const NavGeometry& geometry, const NavSettings& settings) {
  return NavMeshBuilder::build(geometry, settings);
}

uint64_t NavMesh::stampFor(const NavGeometry& geometry, const NavSettings& settings) {
  NavHash h;
  // The builder version goes in beside the inputs, so a bake can go stale even when geometry and
  // settings are the same.
  h.value(kBuilderVersion);
  h.value(geometry.hash());
  h.value(settings.buildHash());
  return h.result();
}

// Failures throw. info_ and stamp_ are set last, so they never describe a mesh that failed to
// initialise, and whatever was allocated stays owned by Impl.
void NavMesh::create(const dtNavMeshParams& params, const NavMeshInfo& info, uint64_t stamp) {
  impl_->nav = dtAllocNavMesh();
  impl_->query = dtAllocNavMeshQuery();
  if (!impl_->nav || !impl_->query) throw NavMeshError("out of memory for the navigation mesh");
  if (dtStatusFailed(impl_->nav->init(&params)))
    throw NavMeshError("Detour refuses the tile grid (" + std::to_string(params.maxTiles) + " tiles of up to " +
                       std::to_string(params.maxPolys) + " polygons): raise tileSize or cellSize");
  if (dtStatusFailed(impl_->query->init(impl_->nav, kMaxSearchNodes)))
    throw NavMeshError("out of memory for the navigation mesh query");
  info_ = info;
  stamp_ = stamp;
}

void NavMesh::addTile(unsigned char* data, int size) {
  // With this flag Detour owns the data once the tile is accepted and frees it with dtFree, so it
  // must come from Detour's allocator. On failure ownership stays here and it is freed below;
  // either way the caller must not free it.
  dtStatus s = impl_->nav->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr);
  if (dtStatusFailed(s)) {
    dtFree(data);
    std::string why = (s & DT_WRONG_MAGIC)     ? "not a tile"
                      : (s & DT_WRONG_VERSION) ? "a tile of another Detour version"
                      : (s & DT_OUT_OF_MEMORY) ? "out of memory"
                                               : "a tile that overlaps another or lies outside the grid";
    throw NavMeshError("Detour refuses " + why);
  }
}

int NavMesh::tileCount() const {
  const dtNavMesh* nav = impl_->nav;
  if (!nav) return 0;
  int n = 0;
  // getMaxTiles counts slots, not tiles; an unused slot has no header.
  for (int i = 0; i < nav->getMaxTiles(); ++i) {
    const dtMeshTile* t = nav->getTile(i);
    if (t && t->header) ++n;
  }
  return n;
}

int NavMesh::polygonCount() const {
  const dtNavMesh* nav = impl_->nav;
  if (!nav) return 0;
  int n = 0;
  for (int i = 0; i < nav->getMaxTiles(); ++i) {
    const dtMeshTile* t = nav->getTile(i);
    if (t && t->header) n += t->header->polyCount;
  }
  return n;
}

// How far a query point may lie from the mesh. Radius 0.5, height 2, climb 0.4 and cells of 0.2 by
// 0.1 give (1, 1.4, 1). Half the height lets a point at the agent's middle still reach the floor;
// the cell terms keep the box from becoming thinner than the mesh's own resolution.
Vec3 NavMesh::queryExtents() const {
  float side = std::max(2.f * info_.agentRadius, 2.f * info_.cellSize);
  float up = 0.5f * info_.agentHeight + info_.maxClimb;
  return {side, std::max(up, 2.f * info_.cellHeight), side};
}

std::optional<Vec3> NavMesh::nearestPoint(const Vec3& p, const Vec3& halfExtents) const {
  // A NaN or infinity in one coordinate survives the sum, so a single test covers all three.
  if (!impl_->query || !std::isfinite(p.x + p.y + p.z) || !std::isfinite(halfExtents.x + halfExtents.y + halfExtents.z))
    return std::nullopt;
  Vec3 out;
  if (!impl_->nearest(p, glm::abs(halfExtents), out)) return std::nullopt;
  return out;
}

std::optional<Vec3> NavMesh::samplePosition(const Vec3& p, float maxDistance) const {
  if (!std::isfinite(maxDistance) || maxDistance < 0) return std::nullopt;
  auto q = nearestPoint(p, Vec3(maxDistance));
  // The search box reaches 1.73 times maxDistance at its corners, so the true distance is tested
  // as well.
  if (!q || glm::length(*q - p) > maxDistance) return std::nullopt;
  return q;
}

void NavMesh::findPath(const Vec3& from, const Vec3& to, NavPath& out) const {
  out.corners.clear();
  // Stays Invalid, with no corners, through every early return; the status is set only once the
  // corners are in. Clearing instead of replacing the vector lets a caller reuse its storage.
  out.status = NavPathStatus::Invalid;
  Impl& m = *impl_;
  if (!m.query || !std::isfinite(from.x + from.y + from.z) || !std::isfinite(to.x + to.y + to.z)) return;
  Vec3 s, e;
  dtPolyRef startRef = m.nearest(from, queryExtents(), s);
  dtPolyRef endRef = m.nearest(to, queryExtents(), e);
  if (!startRef || !endRef) return;
  int n = 0;
  dtStatus st = m.query->findPath(startRef, endRef, v3(s), v3(e), &m.filter, m.polys, &n, kMaxPathPolys);
  if (dtStatusFailed(st) || n == 0) return;
  bool partial = m.polys[n - 1] != endRef || dtStatusDetail(st, DT_PARTIAL_RESULT);
  // The corridor ended early, so the goal moves to the closest point on its last polygon; the
  // straight path must end inside the corridor.
  if (m.polys[n - 1] != endRef) {
    float c[3];
    if (dtStatusFailed(m.query->closestPointOnPoly(m.polys[n - 1], v3(e), c, nullptr))) return;
    e = {c[0], c[1], c[2]};
  }
  int count = 0;
  if (dtStatusFailed(m.query->findStraightPath(v3(s), v3(e), m.polys, n, m.straight, nullptr, nullptr, &count,
                                               kMaxCorners)))
    return;
  for (int i = 0; i < count; ++i) out.corners.push_back({m.straight[i * 3], m.straight[i * 3 + 1], m.straight[i * 3 + 2]});
  out.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

NavPath NavMesh::findPath(const Vec3& from, const Vec3& to) const {
  NavPath p;
  findPath(from, to, p);
  return p;
}

NavHit NavMesh::raycast(const Vec3& from, const Vec3& to) const {
  NavHit h;
  h.position = from;
  Impl& m = *impl_;
  Vec3 s;
  dtPolyRef startRef = 0;
  if (m.query && std::isfinite(from.x + from.y + from.z) && std::isfinite(to.x + to.y + to.z))
    startRef = m.nearest(from, queryExtents(), s);
  // A start off the mesh counts as blocked at once: position stays at the unsnapped start, with
  // zero distance and normal.
  if (!startRef) {
    h.hit = true;
    return h;
  }
  float t = 0, normal[3] = {0, 0, 0};
  int n = 0;
  if (dtStatusFailed(m.query->raycast(startRef, v3(s), v3(to), &m.filter, &t, normal, m.polys, &n, kMaxPathPolys))) {
    h.hit = true;
    h.position = s;
    return h;
  }
  // Detour returns a huge t when the ray reaches its end, and otherwise the fraction travelled: t
  // = 0.25 on an 8 m ray stops 2 m from s.
  h.hit = t <= 1.f;
  Vec3 end = h.hit ? s + (to - s) * t : to;
  // The ray runs in the plane seen from above; its height comes from the last polygon it crossed.
  float y = end.y;
  // If no height is found, the one interpolated along the ray is kept.
  if (n > 0 && dtStatusSucceed(m.query->getPolyHeight(m.polys[n - 1], v3(end), &y))) end.y = y;
  h.position = end;
  // Measured from the snapped start, not from the point passed in.
  h.distance = glm::length(end - s);
  if (h.hit) {
    Vec3 nrm(normal[0], 0.f, normal[2]);
    if (glm::dot(nrm, nrm) > 0) nrm = glm::normalize(nrm);
    // Flipped if needed so that it faces against the ray, whichever way the edge was wound.
    if (glm::dot(nrm, to - s) > 0) nrm = -nrm;
    h.normal = nrm;
  }
  return h;
}

// Call only after create has succeeded; before that there is no mesh to refer to.
dtNavMesh& NavMesh::detour() const { return *impl_->nav; }

}  // namespace engine
