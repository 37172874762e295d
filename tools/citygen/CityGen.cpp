/*
 * Turns a seed and a set of parameters into axis-aligned boxes and street strips, and writes such
 * a city out as scene JSON. generate rejects bad parameters first, lays the ground and the
 * streets, cuts the blocks into lots, then fills lots by walking shuffled lists, so no place is
 * used twice. One random generator feeds the whole run, so adding, dropping or reordering a draw
 * changes the city that a seed gives. toScene only reads the finished boxes and numbers them in
 * the order in which generate stored them.
 */
#include "tools/citygen/CityGen.h"

#include <algorithm>
#include <cmath>

#include "tools/citygen/Rng.h"

namespace citygen {

namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw CityError("citygen: " + what);
}

// NaN already fails the comparison; isfinite is there to turn away infinity, which would pass it.
bool finitePositive(float v) { return std::isfinite(v) && v > 0.f; }

}  // namespace

CityBlock generate(uint64_t seed, const CityParams& p) {
  check(finitePositive(p.size), "size must be a positive number of metres");
  check(p.colliderCount >= 1, "colliderCount must be at least 1 (the ground)");
  check(finitePositive(p.blockPitch), "blockPitch must be positive");
  check(std::isfinite(p.streetWidth) && p.streetWidth >= 0.f, "streetWidth must not be negative");
  check(std::isfinite(p.wallFraction) && p.wallFraction >= 0.f && p.wallFraction <= 1.f,
        "wallFraction must lie in 0..1");
  check(finitePositive(p.minHeight) && std::isfinite(p.maxHeight) && p.maxHeight >= p.minHeight,
        "building heights need 0 < minHeight <= maxHeight");
  check(finitePositive(p.wallHeight) && finitePositive(p.wallThickness) && finitePositive(p.groundThickness),
        "wall height, wall thickness and ground thickness must be positive");

  CityBlock city;
  city.seed = seed;
  city.params = p;
  Rng rng(seed);

  const float half = p.size * 0.5f;
  // The centre sits half a thickness below zero so that the top face lands on y = 0: a ground 1 m
  // thick is centred at -0.5.
  city.boxes.push_back({BoxKind::Ground, {0.f, -p.groundThickness * 0.5f, 0.f}, {p.size, p.groundThickness, p.size}});

  // Streets run along both axes at every block boundary, the city's edges included.
  const int blocksPerSide = std::max(1, static_cast<int>(std::floor(p.size / p.blockPitch)));
  // The pitch is stretched so that whole blocks fill the side exactly. A size of 310 with
  // blockPitch 60 gives 5 blocks of 62 m; a size below blockPitch gives one block as wide as the
  // city.
  const float pitch = p.size / static_cast<float>(blocksPerSide);
  const float inner = pitch - p.streetWidth;
  check(inner > 0.f, "streets are as wide as the blocks: lower streetWidth or raise blockPitch");
  for (int i = 0; i <= blocksPerSide; ++i) {
    float c = -half + pitch * static_cast<float>(i);
    // Clamping to the city's edge leaves the outer streets half as wide: with size 300 and
    // streetWidth 12 the first strip runs from -150 to -144.
    float a = std::max(-half, c - p.streetWidth * 0.5f), b = std::min(half, c + p.streetWidth * 0.5f);
    city.streets.push_back({a, -half, b, half});  // along z
    city.streets.push_back({-half, a, half, b});  // along x
  }

  const int others = p.colliderCount - 1;
  if (others == 0) return city;
  // The defaults leave 1999 boxes after the ground: 1999 * 0.2 rounds to 400 walls, and 1599
  // buildings remain. As wallFraction is at most 1, the building count cannot go negative.
  const int walls = static_cast<int>(std::lround(static_cast<double>(others) * p.wallFraction));
  const int buildings = others - walls;

  // Each block is cut into k x k lots; a lot holds at most one building in its middle and
  // up to four walls, one in each edge strip, so nothing overlaps and every street stays open.
  const int blocks = blocksPerSide * blocksPerSide;
  // A lot takes one building or four walls, and both may share it, so the larger need decides.
  // Rounding up here and in k is what keeps the indexing of order and slots below in range. With
  // the defaults 1599 lots over 25 blocks give k = 8, which makes 1600 lots.
  const int lotsNeeded = std::max(buildings, (walls + 3) / 4);
  const int k = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(lotsNeeded) / blocks))));
  const float lot = inner / static_cast<float>(k);
  // The strip is at least 0.4 m wider than a wall, so a wall in its middle keeps 0.2 m or more on
  // both sides. With the defaults a lot is 6 m, the margin 0.72 m and maxFoot 4.56 m.
  const float margin = std::max(p.wallThickness + 0.4f, lot * 0.12f);  // the edge strip
  const float maxFoot = lot - 2.f * margin;
  check(maxFoot >= 1.f, "too many colliders for this size: lots would be under a metre wide");

  struct Lot {
    float x0, z0;  // corner with the smallest coordinates
  };
  std::vector<Lot> lots;
  lots.reserve(static_cast<size_t>(blocks) * k * k);
  for (int bx = 0; bx < blocksPerSide; ++bx)
    for (int bz = 0; bz < blocksPerSide; ++bz) {
      float ox = -half + pitch * static_cast<float>(bx) + p.streetWidth * 0.5f;
      float oz = -half + pitch * static_cast<float>(bz) + p.streetWidth * 0.5f;
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) lots.push_back({ox + lot * static_cast<float>(i), oz + lot * static_cast<float>(j)});
    }

  std::vector<size_t> order(lots.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Shuffling indices and taking them from the front picks random lots without repeats or retries.
  rng.shuffle(order);
  for (int b = 0; b < buildings; ++b) {
    const Lot& l = lots[order[static_cast<size_t>(b)]];
    float w = maxFoot * rng.range(0.6f, 1.f), d = maxFoot * rng.range(0.6f, 1.f);
    float h = rng.range(p.minHeight, p.maxHeight);
    // The last term spends the room left over: the footprint starts no lower than margin and ends
    // no higher than margin + maxFoot, so it stays out of the edge strips.
    float cx = l.x0 + margin + w * 0.5f + rng.range(0.f, maxFoot - w);
    float cz = l.z0 + margin + d * 0.5f + rng.range(0.f, maxFoot - d);
    city.boxes.push_back({BoxKind::Building, {cx, h * 0.5f, cz}, {w, h, d}});
  }

  // One number stands for a lot and one of its sides: slot 13 is lot 3, side 1. Shuffling the
  // numbers keeps two walls from sharing a side.
  std::vector<size_t> slots(lots.size() * 4);  // lot * 4 + side
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = i;
  rng.shuffle(slots);
  for (int wIdx = 0; wIdx < walls; ++wIdx) {
    size_t slot = slots[static_cast<size_t>(wIdx)];
    const Lot& l = lots[slot / 4];
    int side = static_cast<int>(slot % 4);
    // Kept out of the corner squares so that walls of two sides of a lot never cross.
    float len = maxFoot * rng.range(0.5f, 1.f);
    float along = margin + rng.range(0.f, maxFoot - len) + len * 0.5f;
    float across = margin * 0.5f;  // middle of the edge strip
    float y = p.wallHeight * 0.5f;
    Box w{BoxKind::Wall, {}, {}};
    // Sides 0 and 1 run along z at the lot's low and high x; sides 2 and 3 run along x at its low
    // and high z. That is why length and thickness swap places in the size.
    switch (side) {
      case 0: w.center = {l.x0 + across, y, l.z0 + along}; w.size = {p.wallThickness, p.wallHeight, len}; break;
      case 1: w.center = {l.x0 + lot - across, y, l.z0 + along}; w.size = {p.wallThickness, p.wallHeight, len}; break;
      case 2: w.center = {l.x0 + along, y, l.z0 + across}; w.size = {len, p.wallHeight, p.wallThickness}; break;
      default: w.center = {l.x0 + along, y, l.z0 + lot - across}; w.size = {len, p.wallHeight, p.wallThickness}; break;
    }
    city.boxes.push_back(w);
  }
  return city;
}

namespace {
const char* kindName(BoxKind k) {
  switch (k) {
    case BoxKind::Ground: return "Ground";
    case BoxKind::Building: return "Building";
    case BoxKind::Wall: return "Wall";
  }
  return "Box";
}
engine::Json vec(const engine::Vec3& v) { return engine::Json::array({v.x, v.y, v.z}); }
}  // namespace

engine::Json toScene(const CityBlock& city) {
  // The scene loader's format: {"objects": [...]}, each object with name, tag, layer,
  // active, position and components [{"type", "fields"}]; unknown keys fail a load.
  engine::Json children = engine::Json::array();
  // Buildings and walls are counted separately from 1, and the ground gets no number.
  size_t buildings = 0, walls = 0;
  for (const Box& b : city.boxes) {
    std::string name = kindName(b.kind);
    if (b.kind == BoxKind::Building) name += " " + std::to_string(++buildings);
    if (b.kind == BoxKind::Wall) name += " " + std::to_string(++walls);
    children.push_back({{"name", name},
                        {"layer", kLayer},
                        {"position", vec(b.center)},
                        {"components", engine::Json::array({{{"type", "BoxCollider"},
                                                             {"fields", {{"size", vec(b.size)}}}}})}});
  }
  // The root stands at the origin, so the boxes' world centres serve unchanged as the children's
  // positions.
  engine::Json root = {{"name", "City"}, {"tag", "Untagged"}, {"layer", kLayer}, {"active", true},
                       {"position", vec(engine::Vec3(0.f))}, {"children", std::move(children)}};
  return {{"objects", engine::Json::array({std::move(root)})}};
}

}  // namespace citygen
