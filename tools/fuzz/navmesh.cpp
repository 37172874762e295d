// The navigation-mesh cache file (content/navmesh/<scene>.bin). The input is a file without its
// last eight bytes; it is read once as it is and once with the checksum it would need appended,
// so the fuzzer reaches the tiles behind the checksum. A mesh that loads is then queried.
#include <cstring>
#include <vector>

#include "engine/nav/NavHash.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavPath.h"
#include "tools/fuzz/FuzzSupport.h"

namespace {

void query(const engine::NavMesh& mesh) {
  const engine::Vec3 a{0.f, 0.f, 0.f}, b{5.f, 0.f, 3.f};
  mesh.nearestPoint(a);
  mesh.samplePosition(b, 4.f);
  mesh.findPath(a, b);
  mesh.raycast(a, b);
}

void readAndQuery(const std::vector<uint8_t>& bytes) {
  const auto file = fuzz::put("navmesh/Fuzz.bin", bytes.data(), bytes.size());
  uint64_t stamp = 0;
  if (bytes.size() >= 20) std::memcpy(&stamp, bytes.data() + 12, sizeof stamp);
  engine::NavMeshCache::Result r = engine::NavMeshCache::read(file, stamp);
  if (r.mesh) query(*r.mesh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::content();
  std::vector<uint8_t> bytes(data, data + size);
  readAndQuery(bytes);
  engine::NavHash sum;
  sum.bytes(bytes.data(), bytes.size());
  const uint64_t checksum = sum.result();
  const auto* p = reinterpret_cast<const uint8_t*>(&checksum);
  bytes.insert(bytes.end(), p, p + sizeof checksum);
  readAndQuery(bytes);
  return 0;
}
