/*
 * Saves a mesh to one binary file and loads it back. The file holds a mark, format, stamp, agent
 * sizes, grid parameters and a tile count, then each tile behind its size, and last a checksum of
 * all before it. Values are raw bytes in the machine's own layout, so write and read must handle
 * the same fields in the same order. Loading checks the file as a whole, then the parameters, then
 * each tile before Detour gets it; the mesh is returned only once every tile is in.
 */
#include "engine/nav/NavMeshCache.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/nav/NavHash.h"
#include "engine/nav/NavSettings.h"

namespace engine {

namespace {

constexpr char kMagic[8] = {'K', 'R', 'V', 'N', 'A', 'V', 'M', '1'};
constexpr uint32_t kFormat = 1;
// Mark, format, stamp, five agent and cell values, seven grid values and the tile count: 72 bytes.
// With the 8-byte checksum the shortest file is 80 bytes.
constexpr size_t kHeaderBytes = 8 + 4 + 8 + 5 * 4 + 7 * 4 + 4;
constexpr int kMaxCount = 1 << 24;
constexpr float kMaxCoordinate = 1e6f;  // metres from the origin: far beyond any city
constexpr float kVertexSlack = 1.f;     // metres a vertex may lie outside its tile's bounds

// Appends values back to back without padding. They are copied byte by byte, so a type put here
// must be plain data without pointers.
class Writer {
 public:
  template <class T>
  void put(const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  void put(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  std::vector<unsigned char> bytes;
};

// Walks a buffer it does not own. A failed get or take moves nothing and leaves the target as it
// was.
class Reader {
 public:
  Reader(const unsigned char* data, size_t size) : p_(data), end_(data + size) {}
  template <class T>
  bool get(T& v) {
    // Compares with the bytes left instead of advancing first, so no pointer past the buffer's end
    // is formed.
    if (static_cast<size_t>(end_ - p_) < sizeof(T)) return false;
    std::memcpy(&v, p_, sizeof(T));
    p_ += sizeof(T);
    return true;
  }
  // The result points into the buffer: it lives as long as the buffer does and may not be aligned
  // for larger types.
  const unsigned char* take(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) return nullptr;
    const unsigned char* r = p_;
    p_ += n;
    return r;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

bool readFile(const std::filesystem::path& path, std::vector<unsigned char>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff n = in.tellg();
  if (n < 0) return false;
  in.seekg(0);
  out.resize(static_cast<size_t>(n));
  if (n > 0) in.read(reinterpret_cast<char*>(out.data()), n);
  // A short read sets the stream's fail state, so a file that shrank after it was measured gives
  // false.
  return static_cast<bool>(in);
}

/// Everything Detour would follow without checking: sizes, vertex, neighbour and tree indices.
std::string checkTile(const unsigned char* data, size_t size) {
  // Copied out because a tile can start at any byte of the file, where reading it in place as a
  // struct could be misaligned.
  dtMeshHeader h;
  if (size < sizeof(h)) return "a tile shorter than its header";
  std::memcpy(&h, data, sizeof(h));
  // Mark and version come first: the fields after them mean something only in this layout.
  if (h.magic != DT_NAVMESH_MAGIC) return "a tile without Detour's mark";
  if (h.version != DT_NAVMESH_VERSION) return "a tile of another Detour version";
  // The cap also keeps the int products below in range: 2^24 vertices of 12 bytes are about 201
  // million bytes.
  for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                h.bvNodeCount})
    if (c < 0 || c > kMaxCount) return "a tile with an impossible count";
  if (h.offMeshConCount != 0) return "a tile with off-mesh links (never baked)";
  if (h.detailMeshCount < h.polyCount) return "a tile with polygons lacking height detail";
  // The sections in the order Detour lays them out, each rounded up to 4 bytes. The pointer p
  // below steps through the same sizes, so this check must pass before anything past the header is
  // read.
  size_t need = static_cast<size_t>(dtAlign4(static_cast<int>(sizeof(dtMeshHeader)))) +
                static_cast<size_t>(dtAlign4(static_cast<int>(sizeof(float) * 3) * h.vertCount)) +
                static_cast<size_t>(dtAlign4(static_cast<int>(sizeof(dtPoly)) * h.polyCount)) +
                static_cast<size_t>(dtAlign4(static_cast<int>(sizeof(dtLink)) * h.maxLinkCount)) +
                static_cast<size_t>(dtAlign4(static_cast<int>(sizeof(dtPolyDetail)) * h.detailMeshCount)) +
                static_cast<size_t>(dtAlign4(static_cast<int>(sizeof(float) * 3) * h.detailVertCount)) +
                static_cast<size_t>(dtAlign4(4 * h.detailTriCount)) +
                static_cast<size_t>(dtAlign4(static_cast<int>(sizeof(dtBVNode)) * h.bvNodeCount));
  if (need > size) return "a tile shorter than its counts say";

  // Detour does arithmetic on the bounds and vertices; values far off the tile (or not numbers)
  // overflow it into NaN, and its nearest-point search then follows pointers it never set.
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(h.bmin[k]) <= kMaxCoordinate && std::fabs(h.bmax[k]) <= kMaxCoordinate && h.bmin[k] <= h.bmax[k]))
      return "a tile with impossible bounds";
  // Written as a negated range because comparisons with NaN are false: NaN is rejected too.
  if (!(h.bvQuantFactor > 0 && h.bvQuantFactor <= kMaxCoordinate)) return "a tile with an impossible search-tree scale";
  // Coordinates are stored x, y, z in turn, so i % 3 picks the axis: value 7 is the y of the third
  // vertex and is held against the y bounds.
  auto outside = [&](const unsigned char* at, int count) {
    for (int i = 0; i < count * 3; ++i) {
      float v;
      std::memcpy(&v, at + sizeof(float) * static_cast<size_t>(i), sizeof v);
      const int k = i % 3;
      if (!(v >= h.bmin[k] - kVertexSlack && v <= h.bmax[k] + kVertexSlack)) return true;
    }
    return false;
  };

  const unsigned char* p = data + dtAlign4(static_cast<int>(sizeof(dtMeshHeader)));
  if (outside(p, h.vertCount)) return "a tile whose vertices lie outside it";
  p += dtAlign4(static_cast<int>(sizeof(float) * 3) * h.vertCount);
  std::vector<dtPoly> polys(static_cast<size_t>(h.polyCount));
  // An empty vector's data() may be null, which memcpy must not be given even for 0 bytes.
  if (h.polyCount) std::memcpy(polys.data(), p, sizeof(dtPoly) * polys.size());
  p += dtAlign4(static_cast<int>(sizeof(dtPoly)) * h.polyCount);
  // The links' contents are not checked: Detour rebuilds them when the tile is added.
  p += dtAlign4(static_cast<int>(sizeof(dtLink)) * h.maxLinkCount);
  std::vector<dtPolyDetail> details(static_cast<size_t>(h.detailMeshCount));
  if (h.detailMeshCount) std::memcpy(details.data(), p, sizeof(dtPolyDetail) * details.size());
  p += dtAlign4(static_cast<int>(sizeof(dtPolyDetail)) * h.detailMeshCount);
  if (outside(p, h.detailVertCount)) return "a tile whose height detail lies outside it";
  p += dtAlign4(static_cast<int>(sizeof(float) * 3) * h.detailVertCount);
  const unsigned char* tris = p;
  p += dtAlign4(4 * h.detailTriCount);
  std::vector<dtBVNode> nodes(static_cast<size_t>(h.bvNodeCount));
  if (h.bvNodeCount) std::memcpy(nodes.data(), p, sizeof(dtBVNode) * nodes.size());

  for (size_t i = 0; i < polys.size(); ++i) {
    const dtPoly& poly = polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON)
      return "a tile with a malformed polygon";
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= h.vertCount) return "a tile whose polygon names a missing vertex";
      // 0 means no neighbour, the DT_EXT_LINK bit marks an edge on the tile's border, and
      // otherwise the value is the polygon's index plus one: 5 names polygon 4.
      unsigned short n = poly.neis[j];
      if (!(n & DT_EXT_LINK) && n != 0 && n - 1 >= h.polyCount) return "a tile whose polygon names a missing neighbour";
    }
    const dtPolyDetail& d = details[i];
    // Added in 64 bits: in 32, a base near the top of the range would wrap round to a small sum
    // and pass.
    if (static_cast<uint64_t>(d.vertBase) + d.vertCount > static_cast<uint64_t>(h.detailVertCount) ||
        static_cast<uint64_t>(d.triBase) + d.triCount > static_cast<uint64_t>(h.detailTriCount))
      return "a tile whose height detail lies outside it";
    // Detour's nearest point walks the detail triangles' edges and trusts it finds one.
    if (d.triCount == 0) return "a tile whose polygon has no height detail";
    bool outline = false;  // it walks only the edges flagged as on the polygon's outline
    for (unsigned t = 0; t < d.triCount; ++t) {
      // Three corner indices and a byte of edge flags. Corners count the polygon's own vertices
      // first, then its detail vertices: with 5 and 3 of them, 0 to 4 and 5 to 7 are valid and 8
      // is refused.
      const unsigned char* tri = tris + (d.triBase + t) * 4;
      for (int k = 0; k < 3; ++k)
        if (tri[k] >= poly.vertCount + d.vertCount) return "a tile whose height detail names a missing vertex";
      if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) return "a tile whose height detail has a flat triangle";
      for (int e = 0; e < 3; ++e) outline |= (dtGetDetailTriEdgeFlags(tri[3], e) & DT_DETAIL_EDGE_BOUNDARY) != 0;
    }
    if (!outline) return "a tile whose height detail has no edge on its polygon's outline";
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    // A leaf holds a polygon index; a negative value is how far to skip ahead when the node's box
    // is missed. Node 4 with -3 goes on to 7, which in a tree of 7 nodes is the end and allowed.
    int n = nodes[i].i;
    if (n < 0 ? static_cast<int64_t>(i) - n > h.bvNodeCount : n >= h.polyCount)
      return "a tile whose search tree points outside it";
  }
  return {};
}

NavMeshCache::Result fail(NavMeshCache::Status status, const std::filesystem::path& path, const std::string& why) {
  NavMeshCache::Result r;
  r.status = status;
  r.message = "navigation cache " + path.string() + ": " + why;
  return r;
}

}  // namespace

NavMeshCache::Result NavMeshCache::read(const std::filesystem::path& path, uint64_t expectedStamp) {
  using S = Status;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail(S::Missing, path, "no such file");
  std::vector<unsigned char> file;
  if (!readFile(path, file)) return fail(S::Broken, path, "cannot be read");
  // The length is checked first: the comparison, the checksum position and the header reads below
  // all depend on it.
  if (file.size() < kHeaderBytes + 8 || std::memcmp(file.data(), kMagic, 8) != 0)
    return fail(S::Broken, path, "not a navigation cache");
  Reader r(file.data() + 8, file.size() - 8);
  uint32_t format = 0;
  uint64_t stamp = 0;
  // The results of these header reads are not tested because the length check above covers the
  // whole header.
  r.get(format);
  r.get(stamp);
  // Comes before the checksum, so that a file of another format is reported as stale, not as
  // damaged.
  if (format != kFormat)
    return fail(S::Stale, path, "format " + std::to_string(format) + ", expected " + std::to_string(kFormat));
  NavHash sum;
  sum.bytes(file.data(), file.size() - 8);
  uint64_t stored = 0;
  std::memcpy(&stored, file.data() + file.size() - 8, 8);
  if (stored != sum.result()) return fail(S::Broken, path, "damaged (checksum mismatch)");
  // Compared after the checksum, so that a damaged stamp is not mistaken for a changed scene.
  if (stamp != expectedStamp)
    return fail(S::Stale, path, "made from other geometry or settings than the scene has now");

  NavMeshInfo info;
  dtNavMeshParams params{};
  uint32_t tiles = 0;
  r.get(info.agentRadius);
  r.get(info.agentHeight);
  r.get(info.maxClimb);
  r.get(info.cellSize);
  r.get(info.cellHeight);
  for (float& f : params.orig) r.get(f);
  r.get(params.tileWidth);
  r.get(params.tileHeight);
  r.get(params.maxTiles);
  r.get(params.maxPolys);
  r.get(tiles);
  // Only what settings can make: the queries size their search box from the agent and walk
  // the tiles it covers, so a tiny tile or a huge agent would keep them walking for hours.
  using N = NavSettings;
  // False for NaN as well, since both comparisons fail.
  auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
  if (!within(info.agentRadius, 0.f, N::kMaxAgentRadius) ||
      !within(info.agentHeight, N::kMinAgentHeight, N::kMaxAgentHeight) || !within(info.maxClimb, 0.f, N::kMaxClimb) ||
      !within(info.cellSize, N::kMinCellSize, N::kMaxCellSize) ||
      !within(info.cellHeight, N::kMinCellHeight, N::kMaxCellHeight))
    return fail(S::Broken, path, "made for an impossible agent or cell size");
  const float minTile = N::kMinTileSize * N::kMinCellSize, maxTile = N::kMaxTileSize * N::kMaxCellSize;
  bool gridOk = within(params.tileWidth, minTile, maxTile) && within(params.tileHeight, minTile, maxTile) &&
                params.maxTiles >= 1 && params.maxTiles <= kMaxCount && params.maxPolys >= 1 &&
                params.maxPolys <= kMaxCount && tiles <= static_cast<uint32_t>(params.maxTiles);
  for (float o : params.orig) gridOk = gridOk && within(o, -kMaxCoordinate, kMaxCoordinate);
  if (!gridOk) return fail(S::Broken, path, "an impossible tile grid");
  try {
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    mesh->create(params, info, stamp);
    for (uint32_t i = 0; i < tiles; ++i) {
      uint32_t size = 0;
      const unsigned char* bytes = nullptr;
      // The size comes from the file, so take checks it against the bytes left before checkTile
      // sees the tile.
      if (!r.get(size) || !(bytes = r.take(size))) return fail(S::Broken, path, "cut short");
      std::string why = checkTile(bytes, size);
      if (!why.empty()) return fail(S::Broken, path, why);
      // The mesh needs its own block from Detour's allocator: `bytes` points into `file`, which is
      // gone when this function returns.
      auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
      if (!data) return fail(S::Broken, path, "too big to hold");
      std::memcpy(data, bytes, size);
      // addTile owns `data` even when it throws, so the catch below has nothing to free.
      mesh->addTile(data, static_cast<int>(size));
    }
    Result ok;
    ok.status = S::Loaded;
    ok.mesh = std::move(mesh);
    return ok;
  } catch (const NavMeshError& e) {
    return fail(S::Broken, path, e.what());
  }
}

void NavMeshCache::write(const std::filesystem::path& path, const NavMesh& mesh) {
  Writer w;
  w.put(kMagic, 8);
  w.put(kFormat);
  w.put(mesh.stamp());
  const NavMeshInfo& info = mesh.info();
  w.put(info.agentRadius);
  w.put(info.agentHeight);
  w.put(info.maxClimb);
  w.put(info.cellSize);
  w.put(info.cellHeight);
  // The reference is const because Detour's public getTile(int) is the const one.
  const dtNavMesh& nav = mesh.detour();
  const dtNavMeshParams* params = nav.getParams();
  for (float f : params->orig) w.put(f);
  w.put(params->tileWidth);
  w.put(params->tileHeight);
  w.put(params->maxTiles);
  w.put(params->maxPolys);
  // Grid slots without a tile have no header. The tiles in use are collected first because their
  // count is written ahead of them.
  std::vector<const dtMeshTile*> tiles;
  for (int i = 0; i < nav.getMaxTiles(); ++i) {
    const dtMeshTile* t = nav.getTile(i);
    if (t && t->header && t->data && t->dataSize > 0) tiles.push_back(t);
  }
  w.put(static_cast<uint32_t>(tiles.size()));
  for (const dtMeshTile* t : tiles) {
    w.put(static_cast<uint32_t>(t->dataSize));
    w.put(t->data, static_cast<size_t>(t->dataSize));
  }
  NavHash sum;
  sum.bytes(w.bytes.data(), w.bytes.size());
  w.put(sum.result());

  std::error_code ec;
  // An error here is not reported at once: if the directory is missing, opening the file below
  // fails and throws.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  // Written beside the target and renamed at the end, so a write that fails halfway leaves the
  // previous cache as it was.
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
    // Closing flushes the last buffered bytes; testing the stream only afterwards also catches a
    // disk that fills up at that point.
    out.close();
    if (!out) {
      std::filesystem::remove(tmp, ec);
      throw NavMeshError("cannot write " + tmp.string());
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw NavMeshError("cannot replace " + path.string());
  }
}

// Reads only the first 20 bytes, so asking is cheap. Returns 0 for a file that is missing, too
// short, or of another kind or format. The checksum is not tested: a matching stamp does not
// promise that read() will accept the file.
uint64_t NavMeshCache::stampOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char head[8 + 4 + 8];
  if (!in.read(head, sizeof(head)) || std::memcmp(head, kMagic, 8) != 0) return 0;
  uint32_t format = 0;
  uint64_t stamp = 0;
  std::memcpy(&format, head + 8, 4);
  // The stamp follows the 8-byte mark and the 4-byte format without padding, hence offset 12.
  std::memcpy(&stamp, head + 12, 8);
  return format == kFormat ? stamp : 0;
}

}  // namespace engine
