/*
 * Builds four fixed city layouts as lists of pieces and turns them into scene JSON. makeCity picks
 * a Style by environment number, sets size, origin and palette, and lets Builder append pieces and
 * landmarks; the City queries for crossing names, clearance and streets then read that data.
 * cityObject turns a finished City into an object tree, and compactScene prints the tree as text.
 * Each city draws from one random stream in build order, so adding, removing or moving a draw
 * shifts whatever is drawn after it in that city.
 */
#include "tools/citygen/Cities.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/citygen/Rng.h"

namespace citygen {

namespace {

constexpr float kPavement = 3.f;    // kerb to block edge, metres
constexpr float kWallHeight = 4.f;  // the city's outer wall
constexpr float kEnvSpacing = 600.f;  // the environments' x spacing in the gameplay scene

// Rounds to whole centimetres: 12.346 becomes 12.35. Piece centres and sizes go through it before
// they are stored, so the queries on a City and the written scene work from the same numbers.
float cm(float v) { return std::round(v * 100.f) / 100.f; }
engine::Vec3 cm(engine::Vec3 v) { return {cm(v.x), cm(v.y), cm(v.z)}; }

/// What makes one city unlike the others: its grid, its street widths and its palette.
struct Style {
  const char* name;
  float width, depth;
  int cols, rows;
  float streetW, wideW;  // wideW: the one wide street (avenue, haul road, quay road)
  int wideCol;           // which column street is wide
  float jitter;          // metres the inner streets move off an even grid
  Look look;
  std::vector<std::pair<const char*, engine::Vec4>> palette;
};

// The braces fill Style in field order. Industrial, for one, is 260 m by 440 m with 4 columns and
// 6 rows, 14 m streets, an 18 m column 1 and inner streets that move by up to 10 m.
Style styleOf(int env) {
  switch (env) {
    case 1:
      return {"industrial", 260.f, 440.f, 4, 6, 14.f, 18.f, 1, 10.f,
              {{0.38f, 0.36f, 0.33f}, {0.62f, 0.62f, 0.58f}, {0.66f, 0.64f, 0.58f}, 50.f, 360.f,
               {38.f, -55.f, 0.f}, {1.f, 0.9f, 0.76f}, 0.95f},
              {{"ground", {0.42f, 0.41f, 0.38f, 1}}, {"road", {0.2f, 0.2f, 0.2f, 1}},
               {"shed", {0.55f, 0.58f, 0.6f, 1}}, {"shed_rust", {0.56f, 0.34f, 0.22f, 1}},
               {"tank", {0.78f, 0.78f, 0.74f, 1}}, {"pipe", {0.7f, 0.55f, 0.12f, 1}},
               {"fence", {0.46f, 0.5f, 0.46f, 1}}, {"crate", {0.52f, 0.4f, 0.24f, 1}},
               {"car", {0.3f, 0.34f, 0.5f, 1}}, {"barrier", {0.85f, 0.65f, 0.1f, 1}},
               {"lamp", {0.25f, 0.25f, 0.27f, 1}}, {"wall", {0.5f, 0.47f, 0.42f, 1}}}};
    case 2:
      return {"downtown", 240.f, 460.f, 5, 7, 12.f, 26.f, 2, 6.f,
              {{0.34f, 0.36f, 0.42f}, {0.5f, 0.7f, 0.92f}, {0.7f, 0.8f, 0.9f}, 80.f, 450.f,
               {55.f, -30.f, 0.f}, {1.f, 0.97f, 0.9f}, 1.f},
              {{"ground", {0.6f, 0.6f, 0.58f, 1}}, {"road", {0.16f, 0.16f, 0.18f, 1}},
               {"tower_glass", {0.36f, 0.5f, 0.62f, 1}}, {"tower_stone", {0.74f, 0.7f, 0.62f, 1}},
               {"tower_dark", {0.22f, 0.24f, 0.3f, 1}}, {"bank", {0.86f, 0.82f, 0.7f, 1}},
               {"car", {0.8f, 0.75f, 0.1f, 1}}, {"barrier", {0.9f, 0.9f, 0.9f, 1}},
               {"planter", {0.3f, 0.46f, 0.26f, 1}}, {"lamp", {0.15f, 0.15f, 0.17f, 1}}, {"sign", {0.95f, 0.78f, 0.15f, 1}},
               {"wall", {0.55f, 0.55f, 0.55f, 1}}}};
    case 3:
      return {"suburb", 220.f, 420.f, 4, 7, 10.f, 14.f, 1, 8.f,
              {{0.4f, 0.4f, 0.36f}, {0.58f, 0.76f, 0.95f}, {0.78f, 0.85f, 0.9f}, 90.f, 420.f,
               {62.f, -20.f, 0.f}, {1.f, 0.98f, 0.92f}, 1.05f},
              {{"ground", {0.36f, 0.52f, 0.3f, 1}}, {"road", {0.28f, 0.28f, 0.28f, 1}},
               {"house_white", {0.9f, 0.88f, 0.82f, 1}}, {"house_brick", {0.62f, 0.36f, 0.28f, 1}},
               {"house_blue", {0.55f, 0.66f, 0.76f, 1}}, {"roof", {0.4f, 0.2f, 0.16f, 1}},
               {"hedge", {0.2f, 0.4f, 0.18f, 1}}, {"car", {0.7f, 0.16f, 0.14f, 1}},
               {"tree", {0.24f, 0.46f, 0.2f, 1}}, {"trunk", {0.36f, 0.26f, 0.18f, 1}},
               {"lamp", {0.3f, 0.3f, 0.3f, 1}}, {"wall", {0.6f, 0.56f, 0.5f, 1}}}};
    case 4:
      return {"harbour", 260.f, 440.f, 4, 6, 14.f, 20.f, 3, 10.f,
              {{0.34f, 0.36f, 0.4f}, {0.56f, 0.64f, 0.72f}, {0.6f, 0.66f, 0.72f}, 40.f, 320.f,
               {30.f, -70.f, 0.f}, {0.96f, 0.86f, 0.74f}, 0.85f},
              {{"ground", {0.5f, 0.5f, 0.5f, 1}}, {"road", {0.22f, 0.22f, 0.23f, 1}},
               {"warehouse", {0.6f, 0.46f, 0.36f, 1}}, {"warehouse_grey", {0.5f, 0.54f, 0.56f, 1}},
               {"container_red", {0.7f, 0.2f, 0.16f, 1}}, {"container_blue", {0.16f, 0.3f, 0.6f, 1}},
               {"container_green", {0.2f, 0.5f, 0.3f, 1}}, {"crane", {0.9f, 0.62f, 0.1f, 1}},
               {"water", {0.12f, 0.26f, 0.36f, 1}}, {"crate", {0.5f, 0.38f, 0.22f, 1}},
               {"car", {0.35f, 0.35f, 0.38f, 1}}, {"lamp", {0.2f, 0.2f, 0.22f, 1}},
               {"wall", {0.45f, 0.45f, 0.44f, 1}}}};
    default:
      throw std::out_of_range("citygen: no city for environment " + std::to_string(env) + " (1..4)");
  }
}

/// Builds one city: grid first, then the blocks' fill, then the streets' cover and lamps.
class Builder {
 public:
  // The seed is a constant plus the environment number, which gives each city its own repeatable
  // stream, so env must be set before this runs. City and Style are held by reference and must
  // outlive the Builder.
  Builder(City& c, const Style& s) : c_(c), s_(s), rng_(0x6b72766369747900ull + static_cast<uint64_t>(c.env)) {}

  // The order matters: grid() fills the street lines that the rest reads, and streetCover() comes
  // last so that occupied() can see the buildings and fences it must not overlap.
  void run() {
    grid();
    ground();
    for (size_t i = 0; i + 1 < c_.colX.size(); ++i)
      for (size_t j = 0; j + 1 < c_.rowZ.size(); ++j) block(i, j);
    streetCover();
  }

 private:
  City& c_;
  const Style& s_;
  Rng rng_;
  std::map<std::string, int> counts_;

  // Whether a solid piece (the ground and the outer wall aside) already stands on the footprint.
  bool occupied(float x0, float z0, float x1, float z1) const {
    for (const Piece& p : c_.pieces) {
      if (!p.solid || p.group == "Ground") continue;
      // Strict comparisons, so footprints that merely share an edge are not a clash. Yaw is not
      // considered; the Builder sets none.
      if (x0 < p.center.x + p.size.x * 0.5f && x1 > p.center.x - p.size.x * 0.5f &&
          z0 < p.center.z + p.size.z * 0.5f && z1 > p.center.z - p.size.z * 0.5f)
        return true;
    }
    return false;
  }

  std::string key(const char* k) const { return std::string(s_.name) + "_" + k; }

  // Appends one piece, rounded and numbered, and returns a reference into the pieces vector. The
  // next add may move the vector's storage, so use the reference at once, as the callers that set
  // mesh or roll do.
  Piece& add(const std::string& group, PieceKind kind, const char* base, engine::Vec3 center, engine::Vec3 size,
             const char* material, bool solid = true) {
    Piece p;
    // Counted per group and base name, from 1, so a Container in Buildings and one in Cover can
    // carry the same name. cityObject looks the bank up as Bank 1.
    p.name = std::string(base) + " " + std::to_string(++counts_[group + "/" + base]);
    p.group = group;
    p.kind = kind;
    p.center = cm(center);
    p.size = cm(size);
    p.material = key(material);
    p.solid = solid;
    c_.pieces.push_back(std::move(p));
    return c_.pieces.back();
  }

  // A box standing on the ground with its footprint [x0, x1] x [z0, z1].
  Piece& stand(const std::string& group, PieceKind kind, const char* base, float x0, float z0, float x1, float z1,
               float h, const char* material, bool solid = true) {
    // A height of 7.033 becomes 7.04 with its middle at 3.52; at 7.03 the middle would be 3.515,
    // which add() would round and so lift or sink the foot by half a centimetre.
    h = std::round(h * 50.f) / 50.f;  // whole 2 cm, so its middle is whole centimetres and its foot at 0
    return add(group, kind, base, {(x0 + x1) * 0.5f, h * 0.5f, (z0 + z1) * 0.5f}, {x1 - x0, h, z1 - z0}, material, solid);
  }

  // Centre lines of n streets across `extent`, the outer two with a 2 m pavement to the wall.
  static std::vector<float> lines(Rng& rng, float extent, const std::vector<float>& widths, float jitter) {
    std::vector<float> v;
    const int n = static_cast<int>(widths.size());
    // For widths 14, 18, 14, 14 across 260 m, first is 7 + 2 = 9 and last is 260 - 7 - 2 = 251,
    // which puts the even grid at 9, 89.67, 170.33 and 251. There must be at least two streets, as
    // the step divides by n - 1.
    float first = widths.front() * 0.5f + 2.f, last = extent - widths.back() * 0.5f - 2.f;
    for (int i = 0; i < n; ++i) {
      float t = first + (last - first) * static_cast<float>(i) / static_cast<float>(n - 1);
      // The outer two stay put, which keeps their distance to the wall and takes no random number
      // for them.
      if (i > 0 && i < n - 1) t += rng.range(-jitter, jitter);
      v.push_back(cm(t));
    }
    return v;
  }

  void grid() {
    for (int i = 0; i < s_.cols; ++i) c_.colW.push_back(i == s_.wideCol ? s_.wideW : s_.streetW);
    c_.rowW.assign(static_cast<size_t>(s_.rows), s_.streetW);
    // Columns are drawn before rows from the same stream; swapping the two loops would give the
    // cities other streets.
    for (float x : lines(rng_, s_.width, c_.colW, s_.jitter)) c_.colX.push_back(cm(c_.origin.x + x));
    for (float z : lines(rng_, s_.depth, c_.rowW, s_.jitter)) c_.rowZ.push_back(cm(c_.origin.z + z));
  }

  void ground() {
    const engine::Vec3 o = c_.origin;
    add("Ground", PieceKind::Ground, "Ground", {o.x + c_.width * 0.5f, -0.5f, o.z + c_.depth * 0.5f},
        {c_.width + 2.f, 1.f, c_.depth + 2.f}, "ground");
    // The outer wall keeps everyone in; it stands just outside the city's edge.
    const float t = 1.f;
    // Walls go in the Ground group, so occupied() skips them, but their kind is Building, so
    // isFree() and isClearLine() do count them. The south and north walls take in the corners; the
    // other two fit between.
    stand("Ground", PieceKind::Building, "Wall", o.x - t, o.z - t, o.x + c_.width + t, o.z, kWallHeight, "wall");
    stand("Ground", PieceKind::Building, "Wall", o.x - t, o.z + c_.depth, o.x + c_.width + t, o.z + c_.depth + t,
          kWallHeight, "wall");
    stand("Ground", PieceKind::Building, "Wall", o.x - t, o.z, o.x, o.z + c_.depth, kWallHeight, "wall");
    stand("Ground", PieceKind::Building, "Wall", o.x + c_.width, o.z, o.x + c_.width + t, o.z + c_.depth, kWallHeight,
          "wall");
    // Column paint tops out at 0.04 m and row paint at 0.05 m, so at a crossing the two surfaces
    // do not share a plane and flicker.
    for (size_t i = 0; i < c_.colX.size(); ++i)
      add("Streets", PieceKind::Paint, "Column", {c_.colX[i], 0.02f, o.z + c_.depth * 0.5f},
          {c_.colW[i], 0.04f, c_.depth}, "road", false);
    for (size_t j = 0; j < c_.rowZ.size(); ++j)
      add("Streets", PieceKind::Paint, "Row", {o.x + c_.width * 0.5f, 0.03f, c_.rowZ[j]}, {c_.width, 0.04f, c_.rowW[j]},
          "road", false);
    if (c_.style == "harbour") {
      // The sea beyond the quay's wall: paint only, nobody walks there.
      add("Ground", PieceKind::Paint, "Water", {o.x + c_.width + 60.f, -0.3f, o.z + c_.depth * 0.5f},
          {118.f, 0.2f, c_.depth + 2.f}, "water", false);
    }
  }

  void block(size_t i, size_t j) {
    // Kerb plus pavement on each side. With column 0 at 9 (14 m wide) and column 1 at 89.67 (18 m
    // wide), measured from the origin, the block runs from 19 to 77.67.
    float x0 = c_.colX[i] + c_.colW[i] * 0.5f + kPavement, x1 = c_.colX[i + 1] - c_.colW[i + 1] * 0.5f - kPavement;
    float z0 = c_.rowZ[j] + c_.rowW[j] * 0.5f + kPavement, z1 = c_.rowZ[j + 1] - c_.rowW[j + 1] * 0.5f - kPavement;
    if (x1 - x0 < 8.f || z1 - z0 < 8.f) return;
    // A style not named here falls through to harbour, so a new one needs its own branch.
    if (c_.style == "downtown") downtown(i, j, x0, z0, x1, z1);
    else if (c_.style == "industrial") industrial(x0, z0, x1, z1);
    else if (c_.style == "suburb") suburb(x0, z0, x1, z1);
    else harbour(i, x0, z0, x1, z1);
  }

  void downtown(size_t i, size_t j, float x0, float z0, float x1, float z1) {
    static const char* kTowers[] = {"tower_glass", "tower_stone", "tower_dark"};
    // The bank fills the block east of the avenue in the middle row, with a plaza in front.
    if (static_cast<int>(i) == s_.wideCol && j == c_.rowZ.size() / 2 - 1) {
      stand("Landmarks", PieceKind::Building, "Bank", x0 + 8.f, z0 + 4.f, x1 - 4.f, z1 - 4.f, 18.f, "bank");
      for (int k = 0; k < 4; ++k) {
        float z = z0 + 6.f + (z1 - z0 - 12.f) * static_cast<float>(k) / 3.f;
        stand("Cover", PieceKind::Cover, "Planter", x0 + 2.f, z - 1.f, x0 + 4.f, z + 1.f, 0.9f, "planter");
      }
      // Midway between the planters, which end at x0 + 4, and the bank's face at x0 + 8, so there
      // are 2 m free on both sides of the point.
      c_.landmarks["Bank"] = cm(engine::Vec3(x0 + 6.f, 0.f, (z0 + z1) * 0.5f));
      return;
    }
    // Up to four towers, one to a quarter. A side on the block's edge is flush with it and an
    // inner side gives up half the gap, so neighbours stand 3 m apart.
    const float gap = 3.f, mx = (x0 + x1) * 0.5f, mz = (z0 + z1) * 0.5f;
    float xs[3] = {x0, mx, x1}, zs[3] = {z0, mz, z1};
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        if (rng_.chance(0.12f)) continue;  // a courtyard
        float h = rng_.range(24.f, 90.f);
        stand("Buildings", PieceKind::Building, "Tower", xs[a] + (a ? gap * 0.5f : 0.f), zs[b] + (b ? gap * 0.5f : 0.f),
              xs[a + 1] - (a ? 0.f : gap * 0.5f), zs[b + 1] - (b ? 0.f : gap * 0.5f), h, kTowers[rng_.below(3)]);
      }
  }

  void industrial(float x0, float z0, float x1, float z1) {
    // A fenced yard with a gate in the middle of its west side, a shed, tanks and crates.
    const float t = 0.3f, h = 2.2f, gate = 8.f, gz = (z0 + z1) * 0.5f;
    stand("Cover", PieceKind::Cover, "Fence", x0, z0, x1, z0 + t, h, "fence");
    stand("Cover", PieceKind::Cover, "Fence", x0, z1 - t, x1, z1, h, "fence");
    stand("Cover", PieceKind::Cover, "Fence", x1 - t, z0, x1, z1, h, "fence");
    stand("Cover", PieceKind::Cover, "Fence", x0, z0, x0 + t, gz - gate * 0.5f, h, "fence");
    stand("Cover", PieceKind::Cover, "Fence", x0, gz + gate * 0.5f, x0 + t, z1, h, "fence");
    float sx0 = x0 + (x1 - x0) * 0.45f, sz1 = z0 + (z1 - z0) * rng_.range(0.5f, 0.7f);
    stand("Buildings", PieceKind::Building, "Shed", sx0, z0 + 3.f, x1 - 3.f, sz1, rng_.range(7.f, 12.f),
          rng_.chance(0.5f) ? "shed" : "shed_rust");
    int tanks = 1 + static_cast<int>(rng_.below(3));
    float tr = 2.5f;
    for (int k = 0; k < tanks; ++k) {
      // Tanks go west from the north-east corner, 2 x 2.5 + 1.5 = 6.5 m from centre to centre.
      float cx = x1 - 4.f - tr - static_cast<float>(k) * (2.f * tr + 1.5f), cz = z1 - 4.f - tr;
      if (cx - tr < sx0) break;
      // The mesh changes the look alone: cityObject still gives the piece a box collider.
      stand("Buildings", PieceKind::Building, "Tank", cx - tr, cz - tr, cx + tr, cz + tr, 8.f, "tank").mesh = "cylinder";
    }
    // A pipe rack along the yard's south fence: posts one can hide behind, the pipes over head.
    float px0 = x0 + 4.f, px1 = sx0 - 3.f, pz = z0 + 2.f;
    if (px1 - px0 > 8.f) {
      for (float x = px0; x <= px1; x += 6.f)
        stand("Cover", PieceKind::Cover, "Post", x - 0.3f, pz - 0.3f, x + 0.3f, pz + 0.3f, 4.f, "pipe");
      add("Props", PieceKind::Paint, "Pipes", {(px0 + px1) * 0.5f, 4.3f, pz}, {px1 - px0, 0.6f, 1.2f}, "pipe", false);
    }
    int crates = 2 + static_cast<int>(rng_.below(3));
    for (int k = 0; k < crates; ++k) {
      // Crates alternate 6 m south and north of the gate's centre line. With 1 m of scatter and a
      // 1 m half width, the nearest edge is 4 m off it, level with the gate's edge, so the way in
      // stays open.
      float cx = x0 + 6.f + static_cast<float>(k) * 3.5f, cz = gz + rng_.range(-1.f, 1.f) + (k % 2 ? 6.f : -6.f);
      if (cx + 1.f > sx0 - 1.f) break;
      stand("Cover", PieceKind::Cover, "Crate", cx - 1.f, cz - 1.f, cx + 1.f, cz + 1.f, k % 3 == 0 ? 2.f : 1.2f,
            "crate");
    }
  }

  void suburb(float x0, float z0, float x1, float z1) {
    // Two rows of plots back to back, each a house set back from its street behind a hedge.
    static const char* kHouses[] = {"house_white", "house_brick", "house_blue"};
    const float mx = (x0 + x1) * 0.5f;
    int plots = std::max(1, static_cast<int>((z1 - z0) / 16.f));
    float pd = (z1 - z0) / static_cast<float>(plots);
    for (int side = 0; side < 2; ++side)
      for (int k = 0; k < plots; ++k) {
        float pz0 = z0 + pd * static_cast<float>(k), pz1 = pz0 + pd;
        float front = side ? x1 : x0, dir = side ? -1.f : 1.f;  // the street side and inwards
        // The house starts 6 m in from the front, so width less 7 leaves 1 m to the block's middle
        // line; the 4 m off the depth leave at least 2 m at either end.
        float hw = std::min(10.f, (mx - x0) - 7.f), hd = std::min(11.f, pd - 4.f);
        if (hw < 5.f || hd < 5.f) continue;
        float hx0 = front + dir * 6.f, hx1 = hx0 + dir * hw;
        float hz0 = (pz0 + pz1 - hd) * 0.5f, hz1 = hz0 + hd;
        float h = rng_.range(5.f, 7.f);
        stand("Buildings", PieceKind::Building, "House", std::min(hx0, hx1), hz0, std::max(hx0, hx1), hz1, h,
              kHouses[rng_.below(3)]);
        // A gable over the house: paint, the house's box already stops shots and sight.
        Piece& roof = add("Buildings", PieceKind::Paint, "Roof", {(hx0 + hx1) * 0.5f, h - 1.5f, (hz0 + hz1) * 0.5f},
                          {hw * 0.72f, hw * 0.72f, hd + 0.6f}, "roof", false);
        // Rolled by 45 degrees the square section stands on an edge. For a 10 m house its side is
        // 7.2 m and its diagonal about 10.2 m, so the ridge rises some 3.6 m above the walls.
        roof.roll = 45.f;
        // The hedge along the front with a gap for the path.
        float hx = front + dir * 1.f, gate = (pz0 + pz1) * 0.5f;
        stand("Cover", PieceKind::Cover, "Hedge", hx - 0.4f, pz0 + 0.5f, hx + 0.4f, gate - 1.2f, 1.1f, "hedge");
        stand("Cover", PieceKind::Cover, "Hedge", hx - 0.4f, gate + 1.2f, hx + 0.4f, pz1 - 0.5f, 1.1f, "hedge");
        if (rng_.chance(0.6f)) {
          float tx = front + dir * 3.5f, tz = pz0 + 2.f;
          stand("Props", PieceKind::Prop, "Trunk", tx - 0.2f, tz - 0.2f, tx + 0.2f, tz + 0.2f, 2.4f, "trunk");
          add("Props", PieceKind::Paint, "Crown", {tx, 3.6f, tz}, {3.f, 3.f, 3.f}, "tree", false).mesh = "sphere";
        }
      }
  }

  void harbour(size_t i, float x0, float z0, float x1, float z1) {
    static const char* kBoxes[] = {"container_red", "container_blue", "container_green"};
    // The last blocks, beside the quay road, are the container yard with the cranes;
    // the rest are warehouses with loading crates.
    if (i + 2 == c_.colX.size()) {
      // Containers are 2.5 m by 6.1 m, so steps of 5.5 and 9 leave aisles of 3 m and 2.9 m.
      for (float z = z0 + 2.f; z + 6.1f <= z1 - 2.f; z += 9.f)
        for (float x = x0 + 2.f; x + 2.5f <= x1 - 2.f; x += 5.5f) {
          if (rng_.chance(0.25f)) continue;  // lanes through the stacks
          int high = 1 + static_cast<int>(rng_.below(3));
          stand(high > 1 ? "Buildings" : "Cover", high > 1 ? PieceKind::Building : PieceKind::Cover, "Container", x, z,
                x + 2.5f, z + 6.1f, 2.6f * static_cast<float>(high), kBoxes[rng_.below(3)]);
        }
      return;
    }
    float split = z0 + (z1 - z0) * rng_.range(0.45f, 0.6f);
    // The warehouses end at split - 2 and begin again at split + 6, an 8 m lane; the crates stand
    // 2 m from the southern one and 4.8 m from the northern.
    stand("Buildings", PieceKind::Building, "Warehouse", x0 + 2.f, z0 + 2.f, x1 - 2.f, split - 2.f,
          rng_.range(9.f, 13.f), rng_.chance(0.5f) ? "warehouse" : "warehouse_grey");
    stand("Buildings", PieceKind::Building, "Warehouse", x0 + 2.f, split + 6.f, x1 - 2.f, z1 - 2.f,
          rng_.range(8.f, 12.f), rng_.chance(0.5f) ? "warehouse" : "warehouse_grey");
    for (float x = x0 + 4.f; x + 1.2f < x1 - 4.f; x += 7.f)
      stand("Cover", PieceKind::Cover, "Crate", x, split, x + 1.2f, split + 1.2f, 1.2f, "crate");
  }

  // Parked cars in the kerb lanes, barriers or crates and lamps on the pavements; nothing
  // within a crossing, and the middle of every street stays open.
  void streetCover() {
    // The cranes come first so that the legs are already among the pieces when along() tests for
    // free space.
    if (c_.style == "harbour") {
      // Two cranes straddle the quay road: legs at its kerbs, the boom out over the water.
      float x = c_.colX.back(), w = c_.colW.back();
      for (int k = 0; k < 2; ++k) {
        float z = c_.origin.z + c_.depth * (0.3f + 0.4f * static_cast<float>(k));
        for (float sx : {-1.f, 1.f})
          for (float sz : {-4.f, 4.f}) {
            float lx = x + sx * (w * 0.5f + 1.f);
            stand("Landmarks", PieceKind::Building, "CraneLeg", lx - 0.6f, z + sz - 0.6f, lx + 0.6f, z + sz + 0.6f, 22.f, "crane");
          }
        // Over a 20 m road the boom is 68 m long and runs from 14 m west of the road's middle to
        // 54 m east of it, resting on the 22 m legs.
        add("Landmarks", PieceKind::Paint, "CraneBoom", {x + 20.f, 23.f, z}, {w + 48.f, 2.f, 2.f}, "crane", false);
        c_.landmarks["Crane" + std::to_string(k + 1)] = cm(engine::Vec3(x, 0.f, z));
      }
    }
    // This names a material, which must be in the city's palette: suburb and harbour have no
    // barrier colour, so they use hedge and crate.
    const char* barrier = c_.style == "downtown" ? "barrier" : c_.style == "suburb" ? "hedge" : c_.style == "harbour" ? "crate" : "barrier";
    // Fills one street, section by section between crossings. A column street runs along z and a
    // row street along x; cross and crossW describe the streets that cut it.
    auto along = [&](bool column, size_t idx) {
      float centre = column ? c_.colX[idx] : c_.rowZ[idx], w = column ? c_.colW[idx] : c_.rowW[idx];
      const std::vector<float>& cross = column ? c_.rowZ : c_.colX;
      const std::vector<float>& crossW = column ? c_.rowW : c_.colW;
      for (size_t k = 0; k + 1 < cross.size(); ++k) {
        float a = cross[k] + crossW[k] * 0.5f + kPavement + 2.f, b = cross[k + 1] - crossW[k + 1] * 0.5f - kPavement - 2.f;
        auto box = [&](const char* group, PieceKind kind, const char* base, float side, float at, float len,
                       float thick, float h, const char* mat) {
          float off = centre + side;
          float x0 = off - thick * 0.5f, x1 = off + thick * 0.5f, z0 = at - len * 0.5f, z1 = at + len * 0.5f;
          // Coordinates are worked out as for a column; a row street swaps the two axes.
          if (!column) std::swap(x0, z0), std::swap(x1, z1);
          // Refuses a taken spot and tells the caller; lamps depend on that answer.
          if (occupied(x0, z0, x1, z1)) return false;
          stand(group, kind, base, x0, z0, x1, z1, h, mat);
          return true;
        };
        for (float at = a + 4.f; at < b - 4.f; at += rng_.range(14.f, 26.f)) {
          float side = rng_.chance(0.5f) ? 1.f : -1.f;
          // A car's middle is 1.3 m inside the kerb and its inner side 2.2 m, so even on a 10 m
          // street it stays 2.8 m from the centre line.
          if (rng_.chance(0.55f)) box("Cover", PieceKind::Cover, "Car", side * (w * 0.5f - 1.3f), at, 4.4f, 1.8f, 1.4f, "car");
          else box("Cover", PieceKind::Cover, "Barrier", side * (w * 0.5f + 1.2f), at, 2.6f, 0.5f, 1.0f, barrier);
        }
        for (float at = a; at <= b; at += 24.f)
          for (float side : {-1.f, 1.f}) {
            // Without its pole a lamp head would hang in the air, so a refused pole skips the head
            // too.
            if (!box("Lamps", PieceKind::Lamp, "Lamp", side * (w * 0.5f + 0.6f), at, 0.25f, 0.25f, 5.f, "lamp")) continue;
            float off = centre + side * (w * 0.5f - 0.2f);
            engine::Vec3 head = column ? engine::Vec3(off, 5.1f, at) : engine::Vec3(at, 5.1f, off);
            add("Lamps", PieceKind::Paint, "LampHead", head, column ? engine::Vec3(1.4f, 0.2f, 0.5f) : engine::Vec3(0.5f, 0.2f, 1.4f),
                "lamp", false);
          }
      }
    };
    // Columns go first, so where both want a spot the row street's piece gives way.
    for (size_t i = 0; i < c_.colX.size(); ++i) along(true, i);
    for (size_t j = 0; j < c_.rowZ.size(); ++j) along(false, j);
  }
};

// Horizontal distance from q to the piece's footprint, 0 inside it. For a 2 m square piece and a
// point 4 m and 5 m from its middle along the two axes, the excess is 3 and 4, so the answer is 5.
float footprintDistance(const Piece& p, engine::Vec2 q) {
  // Into the piece's frame (yaw about y), then the distance to its half extents.
  float a = glm::radians(p.yaw), c = std::cos(a), s = std::sin(a);
  float dx = q.x - p.center.x, dz = q.y - p.center.z;
  float lx = dx * c - dz * s, lz = dx * s + dz * c;
  float ex = std::max(0.f, std::abs(lx) - p.size.x * 0.5f), ez = std::max(0.f, std::abs(lz) - p.size.z * 0.5f);
  return std::sqrt(ex * ex + ez * ez);
}

// Written as doubles of whole centimetres, so the file reads 12.34 and not 12.340000152.
double jcm(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }
engine::Json num3(const engine::Vec3& v) { return engine::Json::array({jcm(v.x), jcm(v.y), jcm(v.z)}); }
engine::Json rgba(const engine::Vec3& v) { return engine::Json::array({jcm(v.x), jcm(v.y), jcm(v.z), 1.0}); }

// Prints one object. Without children it takes a single line; with them it opens, recurses one
// space deeper for each child and closes on a line of its own.
void writeObject(std::string& out, const engine::Json& obj, int depth) {
  out.append(static_cast<size_t>(depth), ' ');
  auto kids = obj.find("children");
  if (kids == obj.end()) {
    out += obj.dump();
    return;
  }
  engine::Json head = obj;
  head.erase("children");
  std::string h = head.dump();
  h.pop_back();  // the closing brace: the children follow inside it
  out += h;
  // An object holding nothing but children has an empty head, and a comma there would be invalid
  // JSON.
  if (!head.empty()) out += ", ";
  out += "\"children\": [\n";
  for (size_t i = 0; i < kids->size(); ++i) {
    writeObject(out, (*kids)[i], depth + 1);
    out += i + 1 < kids->size() ? ",\n" : "\n";
  }
  out.append(static_cast<size_t>(depth), ' ');
  out += "]}";
}

}  // namespace

std::string City::nodeName(int col, int row) {
  return std::string(1, static_cast<char>('A' + col)) + std::to_string(row + 1);
}

// Reads one capital letter and a row number counted from 1. col and row are written on success
// alone, so a failed call leaves the caller's values as they were.
bool City::parseNode(const std::string& name, int& col, int& row) const {
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'Z' || name[1] == '0') return false;
  int r = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    // The limit is tested before the next digit goes in, so r cannot pass 10009 and a long run of
    // digits cannot overflow.
    if (name[i] < '0' || name[i] > '9' || r > 1000) return false;
    r = r * 10 + (name[i] - '0');
  }
  int c = name[0] - 'A';
  if (c >= static_cast<int>(colX.size()) || r < 1 || r > static_cast<int>(rowZ.size())) return false;
  col = c;
  row = r - 1;
  return true;
}

engine::Vec3 City::node(const std::string& name) const {
  int c = 0, r = 0;
  if (!parseNode(name, c, r)) throw std::out_of_range("citygen: the " + style + " has no crossing \"" + name + "\"");
  return node(c, r);
}

// p holds x and z. A point passes when it is at least clearance away from the city's edge and from
// each solid piece; the ground slab is skipped, as it lies under the whole city.
bool City::isFree(engine::Vec2 p, float clearance) const {
  if (p.x < origin.x + clearance || p.x > origin.x + width - clearance || p.y < origin.z + clearance ||
      p.y > origin.z + depth - clearance)
    return false;
  for (const Piece& piece : pieces)
    if (piece.solid && piece.kind != PieceKind::Ground && footprintDistance(piece, p) < clearance) return false;
  return true;
}

bool City::isClearLine(engine::Vec2 a, engine::Vec2 b, float clearance) const {
  // Sampled at half the clearance at most, so no piece thinner than the gap between samples
  // can slip between two of them.
  float len = glm::length(b - a);
  // A 60 m line at 1.2 m clearance is cut into 100 steps of 0.6 m. The 0.05 floor keeps a
  // clearance of 0 from dividing by zero, and max() keeps equal end points from giving no steps.
  int steps = std::max(1, static_cast<int>(std::ceil(len / std::max(0.05f, clearance * 0.5f))));
  for (int i = 0; i <= steps; ++i) {
    engine::Vec2 q = a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
    for (const Piece& piece : pieces)
      if (piece.solid && piece.kind != PieceKind::Ground && footprintDistance(piece, q) < clearance) return false;
  }
  return true;
}

// Works from the street lines and widths, not from the pieces, so the spot under a parked car is
// still street. The kerb line itself counts.
bool City::onStreet(engine::Vec2 p) const {
  bool inside = p.x >= origin.x && p.x <= origin.x + width && p.y >= origin.z && p.y <= origin.z + depth;
  if (!inside) return false;
  for (size_t i = 0; i < colX.size(); ++i)
    if (std::abs(p.x - colX[i]) <= colW[i] * 0.5f) return true;
  for (size_t j = 0; j < rowZ.size(); ++j)
    if (std::abs(p.y - rowZ[j]) <= rowW[j] * 0.5f) return true;
  return false;
}

City makeCity(int env) {
  const Style s = styleOf(env);
  City city;
  city.env = env;
  city.style = s.name;
  city.width = s.width;
  city.depth = s.depth;
  // Where the environment stood before: centred on its x, the street starting just south of 0.
  city.origin = cm(engine::Vec3(kEnvSpacing * static_cast<float>(env - 1) - s.width * 0.5f, 0.f, -50.f));
  city.look = s.look;
  for (const auto& [k, colour] : s.palette) city.materials[std::string(s.name) + "_" + k] = colour;
  // Needs env, style, size and origin in place already, as the Builder reads them while it works.
  Builder(city, s).run();
  return city;
}

engine::Json materialJson(const engine::Vec4& c) {
  return {{"color", engine::Json::array({jcm(c.x), jcm(c.y), jcm(c.z), jcm(c.w)})}};
}

std::string materialPath(const std::string& key) { return "materials/city/" + key + ".json"; }

engine::Json cityObject(const City& city) {
  // Fixes the order of the groups in the scene. A piece whose group is missing from this list
  // would be dropped without a word.
  std::vector<std::string> order = {"Ground", "Streets", "Buildings", "Cover", "Lamps", "Props", "Landmarks"};
  std::map<std::string, engine::Json> groups;
  for (const Piece& p : city.pieces) {
    engine::Json renderer = {{"mesh", p.mesh}, {"material", {{"asset", materialPath(p.material)}}}};
    if (p.kind == PieceKind::Ground || p.group == "Streets") renderer["castShadows"] = false;
    engine::Json comps = engine::Json::array({{{"type", "MeshRenderer"}, {"fields", std::move(renderer)}}});
    // The collider gets no size of its own; the object's scale carries the piece's size.
    if (p.solid) comps.push_back({{"type", "BoxCollider"}});
    engine::Json o = {{"name", p.name}, {"position", num3(p.center)}, {"scale", num3(p.size)}, {"components", std::move(comps)}};
    if (p.yaw != 0.f || p.roll != 0.f) o["rotation"] = engine::Json::array({0.0, jcm(p.yaw), jcm(p.roll)});
    auto& g = groups[p.group];
    if (g.is_null()) g = engine::Json::array();
    g.push_back(std::move(o));
  }
  if (auto bank = std::find_if(city.pieces.begin(), city.pieces.end(), [](const Piece& p) { return p.name == "Bank 1"; });
      bank != city.pieces.end()) {
    // The bank's name board over its plaza, facing the avenue; the level set-up picks the name
    // (its material). Paint only: the bank's own box stops shots.
    const float face = bank->center.x - bank->size.x * 0.5f;
    engine::Json board = {{"name", "Board"},
                          {"scale", engine::Json::array({0.3, 3.4, 10.4})},
                          {"components", engine::Json::array({{{"type", "MeshRenderer"},
                                                               {"fields", {{"mesh", "box"}, {"material", {{"asset", materialPath(city.style + "_sign")}}}}}}})}};
    // The quad sits at -0.2, 5 cm in front of the board, whose front is at -0.15, so the two do
    // not share a plane.
    engine::Json name = {{"name", "Name"},
                         {"position", engine::Json::array({-0.2, 0.0, 0.0})},
                         {"rotation", engine::Json::array({0.0, 90.0, 0.0})},
                         {"scale", engine::Json::array({10.0, 3.0, 1.0})},
                         {"components", engine::Json::array({{{"type", "MeshRenderer"},
                                                              {"fields", {{"mesh", "quad"}, {"material", {{"asset", "materials/gameplay/sign.json"}}}}}}})}};
    groups["Landmarks"].push_back({{"name", "BankSign"},
                                   {"position", num3({face - 0.15f, 12.f, bank->center.z})},
                                   {"children", engine::Json::array({std::move(board), std::move(name)})}});
  }
  engine::Json children = engine::Json::array();
  for (const std::string& name : order)
    if (auto it = groups.find(name); it != groups.end()) children.push_back({{"name", name}, {"children", std::move(it->second)}});
  const Look& l = city.look;
  children.push_back({{"name", "Sun"},
                      {"rotation", num3(l.sunEuler)},
                      {"components", engine::Json::array({{{"type", "Light"},
                                                           {"fields", {{"color", rgba(l.sunColor)}, {"intensity", jcm(l.sunIntensity)}}}}})}});
  children.push_back({{"name", "Look"},
                      {"components", engine::Json::array({{{"type", "RenderSettings"},
                                                           {"fields",
                                                            {{"ambientColor", rgba(l.ambient)},
                                                             {"backgroundColor", rgba(l.background)},
                                                             {"fog", true},
                                                             {"fogColor", rgba(l.fogColor)},
                                                             {"fogStart", jcm(l.fogStart)},
                                                             {"fogEnd", jcm(l.fogEnd)}}}}})}});
  // Written inactive, so whoever loads the scene has to switch the city on. The position is zero
  // because the pieces already include the city's origin.
  return {{"name", "Env" + std::to_string(city.env)},
          {"active", false},
          {"position", engine::Json::array({0.0, 0.0, 0.0})},
          {"children", std::move(children)}};
}

std::string compactScene(const engine::Json& scene) {
  std::string out = "{\"objects\": [\n";
  const engine::Json& objects = scene.at("objects");
  for (size_t i = 0; i < objects.size(); ++i) {
    writeObject(out, objects[i], 1);
    out += i + 1 < objects.size() ? ",\n" : "\n";
  }
  out += "]}\n";
  return out;
}

}  // namespace citygen
