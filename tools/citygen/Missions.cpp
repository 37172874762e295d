/*
 * Works out the missions of one mode on a given city and turns them into scene JSON, briefing
 * texts and a summary table. makeMissions runs one Layout per level; each draws random routes over
 * the street crossings and tries to place everything the level's plan asks for, starting over when
 * something does not fit. The finished Mission values are then only read by modeObject, briefing
 * and missionTable. Within a mode the levels share the set of start crossings already used, so
 * their order matters. replaceArray stands apart: it swaps one array inside JSON text and leaves
 * the rest as it was.
 */
#include "tools/citygen/Missions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <stdexcept>

#include "tools/citygen/Rng.h"

namespace citygen {

namespace {

using OJson = nlohmann::ordered_json;
using engine::Vec2;
using engine::Vec3;

constexpr int kLevels = 10;
// Indexed by level. The plans in planOf must yield at least this many hostiles, or place refuses
// every layout: level 6 has 3 posts, 1 patrol, 4 in waves and 1 hunter, 9 in all for a target of
// 6.
constexpr int kKillTarget[kLevels] = {2, 3, 4, 4, 5, 5, 6, 7, 8, 9};
constexpr float kPavement = 3.f;     // kerb to block edge, as the cities build them
constexpr float kStand = 0.7f;       // standing room an NPC or the player needs, metres
constexpr float kApart = 4.f;        // least distance between two NPCs' places

/// What level L holds; the same for every mode, so a level index is comparable across modes
/// (the time limits are shared).
struct Plan {
  int posts;
  std::vector<MissionEnemy::Pace> patrols;
  std::vector<int> waves;  // enemies per spawn trigger
  int hunters;
  int rivals;              // in the harbour only
};

// The fields follow the order in Plan: posts, patrols, waves, hunters, rivals. The default case
// serves level 9, the last. Every enemy added here needs room on the route, so larger plans make
// more attempts fail.
Plan planOf(int level) {
  using P = MissionEnemy::Pace;
  switch (level) {
    case 0: return {2, {P::Walk}, {}, 0, 0};
    case 1: return {3, {P::Walk}, {}, 0, 0};
    case 2: return {2, {P::Run}, {2}, 0, 0};
    case 3: return {2, {P::Walk}, {2}, 0, 0};
    case 4: return {2, {P::Walk, P::Once}, {2}, 0, 2};
    case 5: return {2, {P::Run}, {2}, 2, 0};
    case 6: return {3, {P::Once}, {2, 2}, 1, 2};
    case 7: return {3, {P::Walk, P::Run}, {2, 2}, 1, 0};
    case 8: return {3, {P::Run, P::Once}, {3, 2}, 2, 3};
    default: return {4, {P::Run, P::Run}, {3, 3}, 2, 3};
  }
}

float cm(float v) { return std::round(v * 100.f) / 100.f; }
// Rounds again in double, because a float widened to double drags a tail of digits into the JSON:
// 12.34f would not print as 12.34.
double jcm(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }
// A Vec2 here holds x and z, so yaw 0 looks along +z and 90 along +x.
float yawOf(Vec2 d) { return cm(glm::degrees(std::atan2(d.x, d.y))); }
Vec3 at3(Vec2 p, float y = 0.f) { return {cm(p.x), y, cm(p.y)}; }
Vec2 xz(const Vec3& v) { return {v.x, v.z}; }

/// One street of the route between two neighbouring crossings.
struct Leg {
  // Start, end, unit direction and the direction to its right, all in x and z. For a leg along +z,
  // d is (0, 1) and right is (1, 0).
  Vec2 a, b, d, right;
  float len = 0, width = 0, s0 = 0;  // s0: distance along the route where the leg begins
};

// Builds one mission by trial: route draws a path, place fills it, and run repeats both until
// everything fits. It keeps a reference to the city, which must outlive it.
class Layout {
 public:
  // Mode and level give each mission its own random sequence: mode 2, level 7 adds 207 to the
  // base. Extra draws in one level therefore do not shift the sequence of the next. Levels stay
  // below 100, so no two sums coincide.
  Layout(const City& city, int mode, int level) : c_(city), rng_(0x6d697373696f6e00ull + static_cast<uint64_t>(mode * 100 + level)) {
    m_.mode = mode;
    m_.level = level;
    m_.onFoot = level == 1 || level == 3;
  }

  Mission run(std::set<std::string>& usedStarts) {
    const Plan plan = planOf(m_.level);
    // Levels 0 to 2 get one leg, 3 to 5 two, 6 to 8 three and level 9 four.
    const int legs = 1 + m_.level / 3;
    // The first 200 attempts insist on a start crossing no earlier level has used; after that a
    // repeated start is accepted rather than failing. The generator is not reset between attempts,
    // so each one goes on with new draws. A start is recorded only once its layout has succeeded.
    for (int attempt = 0; attempt < 400; ++attempt) {
      if (!route(legs, usedStarts, attempt < 200)) continue;
      if (place(plan)) {
        usedStarts.insert(m_.route.front());
        return m_;
      }
    }
    throw std::runtime_error("citygen: no room in the " + c_.style + " for level " + std::to_string(m_.level));
  }

 private:
  const City& c_;
  Rng rng_;
  Mission m_;
  std::vector<Leg> legs_;
  std::vector<Vec2> taken_;  // NPC places so far

  int cols() const { return static_cast<int>(c_.colX.size()); }
  int rows() const { return static_cast<int>(c_.rowZ.size()); }

  // A walk over neighbouring crossings that never comes back to one, its first leg long enough to
  // drive up to the change point and get out short of the fight.
  bool route(int legs, const std::set<std::string>& usedStarts, bool freshStart) {
    int col = static_cast<int>(rng_.below(static_cast<size_t>(cols())));
    int row = static_cast<int>(rng_.below(static_cast<size_t>(rows())));
    if (freshStart && usedStarts.count(City::nodeName(col, row))) return false;
    std::vector<std::pair<int, int>> nodes = {{col, row}};
    for (int k = 0; k < legs; ++k) {
      // Collects the neighbours that lie inside the grid and are not yet on the path, then picks
      // one with equal chance.
      std::vector<std::pair<int, int>> next;
      for (auto [dc, dr] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        int nc = nodes.back().first + dc, nr = nodes.back().second + dr;
        if (nc < 0 || nr < 0 || nc >= cols() || nr >= rows()) continue;
        if (std::find(nodes.begin(), nodes.end(), std::pair{nc, nr}) != nodes.end()) continue;
        next.push_back({nc, nr});
      }
      // A walk that has boxed itself in is dropped whole instead of stepping back; run simply
      // draws another.
      if (next.empty()) return false;
      nodes.push_back(next[rng_.below(next.size())]);
    }
    m_.route.clear();
    legs_.clear();
    float s = 0;
    for (size_t k = 0; k + 1 < nodes.size(); ++k) {
      Leg l;
      l.a = xz(c_.node(nodes[k].first, nodes[k].second));
      l.b = xz(c_.node(nodes[k + 1].first, nodes[k + 1].second));
      l.len = glm::length(l.b - l.a);
      l.d = (l.b - l.a) / l.len;
      l.right = {l.d.y, -l.d.x};
      // When the column stays the same the leg runs along that column's street and takes its
      // width; otherwise it runs along a row.
      l.width = nodes[k].first == nodes[k + 1].first ? c_.colW[static_cast<size_t>(nodes[k].first)]
                                                     : c_.rowW[static_cast<size_t>(nodes[k].second)];
      // Legs of 80 m and 60 m begin at 0 and 80, and the route is 140 m long.
      l.s0 = s;
      s += l.len;
      legs_.push_back(l);
    }
    // With 50 m the change point falls at 20 m and the fighting starts at 40 m, still on the first
    // leg. The rule holds for starts on foot as well.
    if (legs_.front().len < 50.f) return false;
    for (auto [nc, nr] : nodes) m_.route.push_back(City::nodeName(nc, nr));
    m_.routeLength = cm(s);
    return true;
  }

  // A distance that falls exactly on a crossing belongs to the leg that ends there. Anything past
  // the end gets the last leg, which also covers the rounding of routeLength.
  const Leg& legAt(float s) const {
    for (const Leg& l : legs_)
      if (s <= l.s0 + l.len) return l;
    return legs_.back();
  }
  Vec2 pointAt(float s) const {
    const Leg& l = legAt(s);
    return l.a + l.d * std::clamp(s - l.s0, 0.f, l.len);
  }

  // taken_ holds one place per NPC, for a patrol its first waypoint, so the rest of a patrol's
  // path is not kept clear of others.
  bool apart(Vec2 p, float dist = kApart) const {
    for (Vec2 q : taken_)
      if (glm::length(p - q) < dist) return false;
    return true;
  }
  bool standing(Vec2 p) const { return c_.isFree(p, kStand); }

  // A free place at s along the route, on the street or its pavement: across the street from
  // `side` out to the pavements, the first free one.
  bool nearRoute(float s, float side, Vec2& out) const {
    const Leg& l = legAt(s);
    // Stays 6 m clear of the crossings at both ends. The leg must be at least 12 m long, since
    // std::clamp needs a lower bound that is not above the upper one.
    const float t = std::clamp(s - l.s0, 6.f, l.len - 6.f);
    // On a 12 m street the offsets are 7.5, 2.5, 2, 0, -2 and -7.5 m towards `side`: its pavement
    // first, the opposite one last. At each offset five positions along the street are tried
    // before moving across.
    for (float lat : {l.width * 0.5f + 1.5f, l.width * 0.5f - 3.5f, 2.f, 0.f, -2.f, -(l.width * 0.5f + 1.5f)}) {
      for (float along : {0.f, 3.f, -3.f, 6.f, -6.f}) {
        // The second clamp keeps the shifts from reaching into a crossing: t = 6 shifted by -6
        // becomes 4, not 0.
        Vec2 p = l.a + l.d * std::clamp(t + along, 4.f, l.len - 4.f) + l.right * (side * lat);
        if (standing(p) && apart(p)) {
          out = p;
          return true;
        }
      }
    }
    return false;
  }

  // A place to stand behind cover, its distance along the route, and the direction to look in.
  struct CoverSpot {
    Vec2 p;
    float s;
    Vec2 face;
  };

  // Behind every piece of cover along the route, seen from the way the player comes.
  std::vector<CoverSpot> coverSpots(float sMin, float sMax) const {
    std::vector<CoverSpot> out;
    for (const Piece& piece : c_.pieces) {
      // Low cover only: he keeps watch over it, head and chest showing, as he must to see.
      if (piece.kind != PieceKind::Cover || !piece.solid || piece.size.y > 1.25f) continue;
      const Vec2 pc = xz(piece.center);
      for (const Leg& l : legs_) {
        const Vec2 rel = pc - l.a;
        // Splits the offset from the leg's start into a part along the street and a part across
        // it. On a 12 m street the test below accepts cover up to 10 m from the centre line and at
        // least 8 m from both crossings.
        const float t = glm::dot(rel, l.d), lat = glm::dot(rel, l.right);
        if (t < 8.f || t > l.len - 8.f || std::abs(lat) > l.width * 0.5f + kPavement + 1.f) continue;
        // Half the piece's extent along the leg: for a leg along z this is half of size.z. A 2 m
        // long piece at t = 20 puts the spot at 21.9, on the side away from the approaching
        // player.
        const float ext = 0.5f * (std::abs(l.d.x) * piece.size.x + std::abs(l.d.y) * piece.size.z);
        const Vec2 p = pc + l.d * (ext + 0.9f);
        const float s = l.s0 + t + ext + 0.9f;
        if (s < sMin || s > sMax || !standing(p)) continue;
        out.push_back({p, s, -l.d});
      }
    }
    // Sorted by distance, so that when two spots are equally near, post takes the one the player
    // reaches first.
    std::sort(out.begin(), out.end(), [](const CoverSpot& a, const CoverSpot& b) { return a.s < b.s; });
    return out;
  }

  // Sets one standing enemy near s. It takes the closest cover spot within 25 m that is 6 m from
  // everyone placed so far, and otherwise any free place from nearRoute on a random side. Returns
  // false when neither exists, which ends the attempt.
  bool post(float s, bool deaf, const std::vector<CoverSpot>& cover) {
    const CoverSpot* best = nullptr;
    for (const CoverSpot& c : cover)
      if (std::abs(c.s - s) < 25.f && apart(c.p, 6.f) && (!best || std::abs(c.s - s) < std::abs(best->s - s))) best = &c;
    MissionEnemy e;
    Vec2 face;
    if (best) {
      e.spot.at = at3(best->p);
      face = best->face;
    } else {
      Vec2 p;
      if (!nearRoute(s, rng_.chance(0.5f) ? 1.f : -1.f, p)) return false;
      e.spot.at = at3(p);
      face = -legAt(s).d;
    }
    e.hardOfHearing = deaf;
    // `face` looks back along the route at the approaching player. The enemy who is hard of
    // hearing gets the opposite, so the player comes up behind him.
    e.spot.yaw = yawOf(deaf ? -face : face);
    taken_.push_back(xz(e.spot.at));
    m_.enemies.push_back(e);
    return true;
  }

  bool patrol(float s, MissionEnemy::Pace pace) {
    const Leg& l = legAt(s);
    // The waypoints reach 9 m to both sides of t, and t keeps 15 m from the leg's ends, so the
    // path stays at least 6 m from the crossings. A leg under 30 m would leave the clamp below
    // without a valid range.
    if (l.len < 30.f) return false;
    for (float shift : {0.f, 8.f, -8.f, 16.f, -16.f}) {
      const float t = std::clamp(s - l.s0 + shift, 15.f, l.len - 15.f);
      for (float lat : {2.f, -2.f, 0.f}) {
        std::vector<Vec2> pts;
        // A coin toss per waypoint picks the side, so a path may cross the street from one point
        // to the next. The toss is made even when lat is 0.
        for (float along : {-9.f, 0.f, 9.f}) pts.push_back(l.a + l.d * (t + along) + l.right * (rng_.chance(0.5f) ? lat : -lat));
        bool ok = apart(pts[0]);
        // Every waypoint needs standing room and a clear line from the one before; only the first
        // is also tested against other NPCs' places.
        for (size_t i = 0; ok && i < pts.size(); ++i) ok = standing(pts[i]) && (i == 0 || c_.isClearLine(pts[i - 1], pts[i], 0.45f));
        if (!ok) continue;
        MissionEnemy e;
        e.pace = pace;
        e.spot.at = at3(pts[0]);
        e.spot.yaw = yawOf(pts[1] - pts[0]);
        for (Vec2 p : pts) e.patrol.push_back(at3(p));
        taken_.push_back(pts[0]);
        m_.enemies.push_back(e);
        return true;
      }
    }
    return false;
  }

  // Lays a trigger across the street at s and the points where its enemies appear further on. The
  // wave is stored only once all of its points are found.
  bool wave(float s, int count) {
    const Leg& l = legAt(s);
    const float t = std::clamp(s - l.s0, 6.f, l.len - 6.f);
    Wave w;
    w.trigger.at = at3(l.a + l.d * t);
    w.trigger.yaw = yawOf(l.d);
    // Street, both pavements and 2 m to spare: a 12 m street gets a 20 m trigger, so it cannot be
    // passed on the pavement.
    w.width = cm(l.width + 2.f * kPavement + 2.f);
    // They come in ahead, on the pavements, facing the trigger.
    const float ahead = std::min(l.s0 + t + 28.f, m_.routeLength - 4.f);
    for (int k = 0; k < count; ++k) {
      Vec2 p;
      if (!nearRoute(ahead + 3.f * static_cast<float>(k), k % 2 ? -1.f : 1.f, p)) return false;
      taken_.push_back(p);
      w.points.push_back({at3(p), yawOf(-legAt(ahead).d)});
    }
    m_.waves.push_back(w);
    return true;
  }

  // The rival crew holds the corners of a crossing the route goes through.
  bool rivals(int count) {
    int col = 0, row = 0;
    // The middle entry of the route: index 1 of three crossings, index 2 of four or five. For the
    // levels whose plan has rivals this is neither the first nor the last crossing.
    c_.parseNode(m_.route[m_.route.size() / 2], col, row);
    const Vec2 n = xz(c_.node(col, row));
    const float hx = c_.colW[static_cast<size_t>(col)] * 0.5f + 1.5f, hz = c_.rowW[static_cast<size_t>(row)] * 0.5f + 1.5f;
    int placed = 0;
    // Opposite corners come first, so two rivals stand diagonally across the crossing when both
    // places are free.
    for (Vec2 corner : {Vec2(hx, hz), Vec2(-hx, -hz), Vec2(hx, -hz), Vec2(-hx, hz)}) {
      if (placed == count) break;
      Vec2 p = n + corner;
      if (!standing(p) || !apart(p)) continue;
      MissionEnemy e;
      // This number is what marks a rival: Mission::rivals and missionTable count by it.
      e.faction = 3;
      e.spot = {at3(p), yawOf(-corner)};
      taken_.push_back(p);
      m_.enemies.push_back(e);
      ++placed;
    }
    return placed == count;
  }

  // Fills the current route and returns false at the first thing that finds no room. The lists are
  // cleared first, so nothing of a failed attempt survives. taken_ grows from step to step, so
  // whoever is placed earlier has the freer choice: posts, then patrols, rivals and waves.
  bool place(const Plan& plan) {
    m_.enemies.clear();
    m_.waves.clear();
    m_.coins.clear();
    m_.arrows.clear();
    taken_.clear();
    const Leg& first = legs_.front();
    m_.player = {at3(first.a), yawOf(first.d)};
    float sMin;
    if (m_.onFoot) {
      // She stands 2.5 m to the player's right and half a metre back, or to the left if that is
      // blocked.
      Vec2 g = first.a + first.right * 2.5f - first.d * 0.5f;
      if (!c_.isFree(g, 0.6f)) g = first.a - first.right * 2.5f - first.d * 0.5f;
      m_.girl = {at3(g), m_.player.yaw};
      m_.arrowToEnemies = {at3(first.a + first.d * 5.f, 0.08f), yawOf(first.d)};
      sMin = 34.f;
    } else {
      // The car stops 26 m in, or at 40 % of a short first leg: 50 m gives 20 m.
      const float tc = std::min(26.f, first.len * 0.4f);
      const Vec2 ch = first.a + first.d * tc;
      m_.change = {at3(ch), yawOf(first.d)};
      m_.changeWidth = cm(first.width + 2.f * kPavement + 2.f);
      m_.arrowToChange = {at3(first.a + first.d * 9.f, 0.08f), yawOf(first.d)};
      m_.arrowToEnemies = {at3(ch + first.d * 5.f, 0.08f), yawOf(first.d)};
      // She comes in on the pavement beside the car's stop, a step behind it: out of the way of
      // the car and out of the view of the player getting out.
      const float kerb = first.width * 0.5f + 1.5f;
      Vec2 g = ch - first.d * 1.5f + first.right * kerb;
      if (!c_.isFree(g, 0.6f)) g = ch - first.d * 1.5f - first.right * kerb;
      if (!c_.isFree(g, 0.6f)) g = ch - first.d * 3.5f + first.right * kerb;
      if (!c_.isFree(g, 0.6f)) g = ch - first.d * 3.5f - first.right * kerb;
      m_.girl = {at3(g), m_.player.yaw};
      sMin = tc + 20.f;
    }
    // The choices above leave their last candidate untested, so this one check decides for both
    // kinds of start.
    if (!c_.isFree(xz(m_.girl.at), 0.6f)) return false;
    // One at every turn, in the middle of its crossing, so each is in sight of the one before.
    for (size_t k = 1; k < legs_.size(); ++k) m_.arrows.push_back({at3(legs_[k].a, 0.08f), yawOf(legs_[k].d)});

    const float end = m_.routeLength, span = end - sMin;
    if (span < 20.f) return false;
    const auto cover = coverSpots(sMin, end);
    for (int i = 0; i < plan.posts; ++i) {
      // Each post aims for the middle of an equal share of the route. With sMin 34, a span of 90
      // and three posts the aims are 49, 79 and 109.
      const float s = sMin + span * (static_cast<float>(i) + 0.5f) / static_cast<float>(plan.posts);
      if (!post(s, m_.onFoot && i == 0, cover)) return false;
    }
    for (size_t i = 0; i < plan.patrols.size(); ++i) {
      // Patrols aim at 0.3 of their share, not the middle, so that equal numbers of posts and
      // patrols do not aim at the same points.
      const float s = sMin + span * (static_cast<float>(i) + 0.3f) / static_cast<float>(plan.patrols.size());
      if (!patrol(s, plan.patrols[i])) return false;
    }
    // Posts and patrols take turns in the numbering (Enemy1 on watch, Enemy2 on patrol, ...).
    {
      // Relies on the first plan.posts entries being the posts and the rest the patrols, so
      // nothing else may be added to the enemies before this. Three posts and two patrols come out
      // as post, patrol, post, patrol, post.
      std::vector<MissionEnemy> posts(m_.enemies.begin(), m_.enemies.begin() + plan.posts), walkers(m_.enemies.begin() + plan.posts, m_.enemies.end());
      m_.enemies.clear();
      for (size_t i = 0; i < posts.size() || i < walkers.size(); ++i) {
        if (i < posts.size()) m_.enemies.push_back(posts[i]);
        if (i < walkers.size()) m_.enemies.push_back(walkers[i]);
      }
    }
    // Comes after the reordering, so the rivals take the last enemy numbers.
    if (m_.mode == 4 && plan.rivals > 0 && !rivals(plan.rivals)) return false;
    // Each trigger lies short of the enemies of its part of the route, so nobody fights his way
    // through that part without bringing the wave in.
    for (size_t i = 0; i < plan.waves.size(); ++i) {
      // The first trigger lies 10 m before the fighting starts. With sMin 34, a span of 90 and two
      // waves the triggers aim for 24 and 69. After a car start the first one lies 10 m past the
      // change point.
      const float s = sMin - 10.f + span * static_cast<float>(i) / static_cast<float>(plan.waves.size());
      if (!wave(s, plan.waves[i])) return false;
    }
    m_.hunters = plan.hunters;
    if (m_.hunters > 0) {
      // Off the route beside its last crossing, so they come running from a side street.
      int col = 0, row = 0;
      c_.parseNode(m_.route.back(), col, row);
      const Vec2 last = xz(c_.node(col, row));
      // Stays on the last crossing when it has no neighbour off the route; the hunters then start
      // there with yaw 0, since there is no direction to normalise.
      Vec2 from = last;
      for (auto [dc, dr] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int nc = col + dc, nr = row + dr;
        if (nc < 0 || nr < 0 || nc >= cols() || nr >= rows()) continue;
        if (std::find(m_.route.begin(), m_.route.end(), City::nodeName(nc, nr)) != m_.route.end()) continue;
        from = xz(c_.node(nc, nr));
        break;
      }
      m_.hunterSpawn = {at3(from), from == last ? 0.f : yawOf(glm::normalize(last - from))};
    }
    // Coins along the way, from the first steps on foot to the last crossing.
    const int coins = 4 + m_.level / 2;
    // For a car start this is 6 m past the change point, so the coins lie on the part that is
    // walked.
    const float c0 = m_.onFoot ? 8.f : sMin - 14.f;
    for (int i = 0; i < coins; ++i) {
      const float s = c0 + (end - c0) * (static_cast<float>(i) + 0.5f) / static_cast<float>(coins);
      const Leg& l = legAt(s);
      // Coins alternate 1.5 m to the right and left of the centre line; a blocked one moves to the
      // centre line itself.
      Vec2 p = pointAt(s) + l.right * (i % 2 ? -1.5f : 1.5f);
      if (!c_.isFree(p, 0.5f)) p = pointAt(s);
      m_.coins.push_back(at3(p, 1.f));
    }
    // Last guard: a mission whose target exceeds the enemies it can bring would be impossible to
    // finish.
    return m_.hostiles() >= m_.killTarget();
  }
};

OJson vec(const Vec3& v) { return OJson::array({jcm(v.x), jcm(v.y), jcm(v.z)}); }
OJson yawRot(float yaw) { return OJson::array({0, jcm(yaw), 0}); }
OJson sceneRef(const std::string& path) { return OJson{{"ref", path}}; }
OJson point(const std::string& name, const Spot& s) {
  return OJson{{"name", name}, {"position", vec(s.at)}, {"rotation", yawRot(s.yaw)}};
}
OJson fromTemplate(const std::string& tmpl, const std::string& name, const Spot& s, bool active = true) {
  OJson o{{"template", tmpl}, {"name", name}, {"position", vec(s.at)}, {"rotation", yawRot(s.yaw)}};
  if (!active) o["active"] = false;
  return o;
}
OJson component(const std::string& type, OJson fields) { return OJson{{"type", type}, {"fields", std::move(fields)}}; }

// Writes one level as an inactive object with everything as its children. References that begin
// with "../" name siblings, so the names built here and the paths that point at them must change
// together.
OJson levelObject(const Mission& m) {
  OJson kids = OJson::array();
  kids.push_back(point("PlayerStart", m.player));
  kids.push_back(point("GirlStart", m.girl));
  // Patrol groups are collected apart and added after the enemies and triggers, as siblings of the
  // enemies that refer to them.
  OJson groups = OJson::array();
  for (size_t i = 0; i < m.enemies.size(); ++i) {
    const MissionEnemy& e = m.enemies[i];
    const std::string name = "Enemy" + std::to_string(i + 1);
    // What the enemy does in this mission; krv-npcgen adds what makes him an NPC.
    OJson ai{{"factionNum", e.faction}};
    if (e.hardOfHearing) ai["listenRange"] = 6.0;
    if (!e.patrol.empty()) {
      ai["waypointGroup"] = sceneRef("../Patrol" + name);
      // Only what differs from an ordinary walking patrol is written; Pace::Walk adds neither key.
      if (e.pace == MissionEnemy::Pace::Run) ai["walkOnPatrol"] = false;
      if (e.pace == MissionEnemy::Pace::Once) ai["patrolOnce"] = true;
      OJson g{{"name", "Patrol" + name}, {"components", OJson::array({OJson{{"type", "WaypointGroup"}}})}};
      OJson pts = OJson::array();
      for (size_t k = 0; k < e.patrol.size(); ++k)
        pts.push_back(OJson{{"name", "Waypoint" + std::to_string(k + 1)}, {"position", vec(e.patrol[k])}});
      g["children"] = std::move(pts);
      groups.push_back(std::move(g));
    }
    OJson o = point(name, e.spot);
    o["tag"] = "Enemy";
    o["components"] = OJson::array({component("AI", std::move(ai))});
    o["children"] = OJson::array({OJson{{"include", "scenes/gameplay/EnemyHealthBar.json"}}});
    kids.push_back(std::move(o));
  }
  for (size_t i = 0; i < m.coins.size(); ++i)
    kids.push_back(OJson{{"template", "scenes/gameplay/Coin.json"}, {"name", "Coin" + std::to_string(i + 1)}, {"position", vec(m.coins[i])}});
  if (!m.onFoot) {
    OJson ch = point("CharChange", m.change);
    ch["components"] = OJson::array(
        {component("BoxCollider", {{"isTrigger", true}, {"size", OJson::array({jcm(m.changeWidth), 4, 3})}, {"center", OJson::array({0, 2, 0})}}),
         component("MiniMapMarker", {{"icon", "target"}, {"color", OJson::array({0.95, 0.78, 0.15, 1})}}),
         component("CharChange", {{"objOff", sceneRef("/Player/Vehicle/CarCanvas")},
                                  {"objOff1", sceneRef("/Player/Vehicle/CarCam")},
                                  {"objOff2", sceneRef("/Player/Vehicle/Car/EngineSound")},
                                  {"objON", sceneRef("/Player/fpsmain")},
                                  {"objON1", sceneRef("/Player/fpsbody")},
                                  {"objON2", sceneRef("/HUD/Controls")},
                                  {"particle", sceneRef("Marker")},
                                  {"arrow1", sceneRef("../ArrowToChange")},
                                  {"arrow2", sceneRef("../ArrowToEnemies")}})});
    ch["children"] = OJson::array({OJson{{"name", "Marker"},
                                         {"position", OJson::array({0, 0.03, 0})},
                                         {"scale", OJson::array({4, 0.04, 4})},
                                         {"components", OJson::array({component("MeshRenderer", {{"mesh", "cylinder"}, {"material", {{"asset", "materials/sign_yellow.json"}}}})})}}});
    kids.push_back(std::move(ch));
    kids.push_back(fromTemplate("scenes/gameplay/Arrow.json", "ArrowToChange", m.arrowToChange));
  }
  // The arrows of the way on foot, shown from the start on foot; the change point shows them for
  // a vehicle start (it switches one object: their holder).
  OJson toEnemies = OJson::array({fromTemplate("scenes/gameplay/Arrow.json", "Arrow0", m.arrowToEnemies)});
  for (size_t i = 0; i < m.arrows.size(); ++i)
    toEnemies.push_back(fromTemplate("scenes/gameplay/Arrow.json", "Arrow" + std::to_string(i + 1), m.arrows[i]));
  OJson holder{{"name", "ArrowToEnemies"}};
  // Must agree with the change point above, which exists only for a car start and refers to this
  // holder as arrow2. On foot nothing would switch the holder on, so it stays active.
  if (!m.onFoot) holder["active"] = false;
  holder["children"] = std::move(toEnemies);
  kids.push_back(std::move(holder));
  // Counts on across the waves to keep the names unique among siblings: waves of 3 and 2 give
  // SpawnPoint1 to 3, then 4 and 5.
  int point_n = 0;
  for (size_t w = 0; w < m.waves.size(); ++w) {
    const Wave& wave = m.waves[w];
    OJson refs = OJson::array();
    OJson points = OJson::array();
    for (const Spot& p : wave.points) {
      const std::string name = "SpawnPoint" + std::to_string(++point_n);
      refs.push_back(sceneRef("../" + name));
      points.push_back(point(name, p));
    }
    OJson t = point(w == 0 ? "SpawnTrigger" : "SpawnTrigger" + std::to_string(w + 1), wave.trigger);
    t["components"] = OJson::array(
        {component("BoxCollider", {{"isTrigger", true}, {"size", OJson::array({jcm(wave.width), 4, 2})}, {"center", OJson::array({0, 2, 0})}}),
         component("EnemySpawning", {{"EnemyToSpawn", {{"asset", "scenes/gameplay/Enemy.json"}}}, {"SpawnPoints", std::move(refs)}})});
    kids.push_back(std::move(t));
    // The points are added next to the trigger, not under it, because the references to them start
    // with "../".
    for (auto& p : points) kids.push_back(std::move(p));
  }
  for (auto& g : groups) kids.push_back(std::move(g));
  if (m.hunters > 0) {
    OJson h = point("Hunters", m.hunterSpawn);
    // The hunters are not placed one by one: a single spawner carries their number in
    // totalToSpawn.
    h["components"] = OJson::array({component("NpcSpawner", {{"npcTemplate", {{"asset", "scenes/gameplay/Enemy.json"}}},
                                                             {"huntPlayer", true},
                                                             {"maxAlive", 1},
                                                             {"totalToSpawn", m.hunters},
                                                             {"spawnInterval", 12.0},
                                                             {"firstDelay", 25.0}})});
    kids.push_back(std::move(h));
  }
  return OJson{{"name", "Level" + std::to_string(m.level)}, {"active", false}, {"children", std::move(kids)}};
}

std::string countWord(int n) {
  static const char* kWords[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
  return n >= 0 && n <= 10 ? kWords[n] : std::to_string(n);
}

// Counts the points actually placed, which equals the plan's number because wave fails unless it
// finds them all.
int waveCount(const Mission& m) {
  int n = 0;
  for (const Wave& w : m.waves) n += static_cast<int>(w.points.size());
  return n;
}

}  // namespace

int Mission::killTarget() const { return kKillTarget[std::clamp(level, 0, kLevels - 1)]; }

int Mission::rivals() const {
  int n = 0;
  for (const MissionEnemy& e : enemies) n += e.faction == 3 ? 1 : 0;
  return n;
}

// Rivals are included, since they sit in `enemies`. place compares this sum with the kill target.
int Mission::hostiles() const { return static_cast<int>(enemies.size()) + waveCount(*this) + hunters; }

// Levels are laid out in order and pass usedStarts along, so a change to an early level can move
// the starts of later ones. A mode outside 1..4 throws std::out_of_range, and a level that finds
// no room throws std::runtime_error from run.
std::vector<Mission> makeMissions(const City& city, int mode) {
  if (mode < 1 || mode > 4) throw std::out_of_range("citygen: no missions for mode " + std::to_string(mode) + " (1..4)");
  std::vector<Mission> out;
  std::set<std::string> usedStarts;
  for (int level = 0; level < kLevels; ++level) out.push_back(Layout(city, mode, level).run(usedStarts));
  return out;
}

nlohmann::ordered_json modeObject(const std::vector<Mission>& levels) {
  OJson kids = OJson::array();
  for (const Mission& m : levels) kids.push_back(levelObject(m));
  // The mode is taken from the first level, so the list must hold one mode only; an empty list is
  // named Mode0.
  return OJson{{"name", "Mode" + std::to_string(levels.empty() ? 0 : levels.front().mode)}, {"children", std::move(kids)}};
}

// Composes the text from the counts of mission `a`; `b` matters only for the sentence on rivals.
// Both must be the same level, and that level must lie in 0..9, because the text tables are
// indexed without a clamp.
std::string briefing(const Mission& a, const Mission& b) {
  // Both lists tell one story each: the police (Squad, Investigation) and the gang (Robbery,
  // Mafia), from the first street fight to the last boss. The level's shape is the same in both
  // modes of a list, so one text tells both missions.
  static const char* kPolice[kLevels] = {
      "First call of the night: gunmen on the street.",
      "Shots fired. Go in quietly: one of them has his back to you.",
      "The crew is moving guns through the district.",
      "A witness saw the gang's lieutenants meet here.",
      "They know we are coming and hold the street.",
      "The trail leads to their cash, and they will defend it.",
      "The gang digs in across the district.",
      "An informant is held at the far end. Break through.",
      "The boss's bodyguards are spread over the streets.",
      "This is it: the boss and his best shooters. End it tonight."};
  static const char* kGang[kLevels] = {
      "New in the crew? Prove it: the cops are watching our corner.",
      "Walk in quietly: the first guard has his back to you.",
      "The law is sniffing round our street. Clear it.",
      "They raided our safe house. Take it back.",
      "Our van is pinned down. Clear the road.",
      "We hit their cash, and they want it back.",
      "They set a trap in the streets. Turn it round.",
      "A traitor sold us out. His gunmen wait at the far end.",
      "Private security is hired against us. Show them who runs this town.",
      "The last move: their boss and his best wait for us. Take the city."};
  const bool police = a.mode == 1 || a.mode == 3;
  const Mission& m = a;
  std::string s = police ? kPolice[m.level] : kGang[m.level];
  s += m.onFoot ? " You start on foot." : " Drive to the yellow marker and get out.";
  // Only the crossings between start and end are announced: a route of three has two legs and
  // reads "through one crossing."
  const int legs = static_cast<int>(m.route.size()) - 1;
  if (legs > 1) s += " Follow the arrows through " + countWord(legs - 1) + (legs == 2 ? " crossing." : " crossings.");
  int patrols = 0;
  for (const MissionEnemy& e : m.enemies) patrols += e.patrol.empty() ? 0 : 1;
  // Rivals have no patrol path and would otherwise be counted as men on watch.
  const int watch = static_cast<int>(m.enemies.size()) - patrols - m.rivals();
  std::string onWatch = countWord(watch);
  onWatch[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(onWatch[0])));
  s += " " + onWatch + " on watch, " + countWord(patrols) + " on patrol";
  s += waveCount(m) > 0 ? ", and more come as you go." : ".";
  if (m.hunters > 0) s += " Hunters will come for you.";
  // The mode with rivals may be either argument, so both are considered.
  const Mission& mafia = a.mode == 4 ? a : b;
  if (mafia.mode == 4 && mafia.rivals() > 0) s += " At the harbour a rival crew shoots at both sides.";
  s += " Take down " + std::to_string(m.killTarget()) + ".";
  return s;
}

std::string missionTable(const std::vector<Mission>& levels) {
  // Indexed by the numeric value of Pace, so the words must stand in the order of its enumerators.
  static const char* kPace[] = {"walk", "run", "once"};
  std::string t = "| level | start | route | metres | on watch | patrols | waves | hunters | rivals | enemies / target |\n"
                  "|---|---|---|---|---|---|---|---|---|---|\n";
  for (const Mission& m : levels) {
    std::string route, paces, waves;
    for (const std::string& n : m.route) route += (route.empty() ? "" : "-") + n;
    int watch = 0;
    for (const MissionEnemy& e : m.enemies) {
      // Rivals have their own column and are left out of the watch count.
      if (e.faction == 3) continue;
      if (e.patrol.empty()) ++watch;
      else paces += (paces.empty() ? "" : ", ") + std::string(kPace[static_cast<int>(e.pace)]);
    }
    for (const Wave& w : m.waves) waves += (waves.empty() ? "" : " + ") + std::to_string(w.points.size());
    t += "| " + std::to_string(m.level) + " | " + (m.onFoot ? "on foot" : "car") + " | " + route + " | " +
         std::to_string(static_cast<int>(std::lround(m.routeLength))) + " | " + std::to_string(watch) + " | " +
         (paces.empty() ? "-" : paces) + " | " + (waves.empty() ? "-" : waves) + " | " +
         (m.hunters ? std::to_string(m.hunters) : "-") + " | " + (m.rivals() ? std::to_string(m.rivals()) : "-") + " | " +
         std::to_string(m.hostiles()) + " / " + std::to_string(m.killTarget()) + " |\n";
  }
  return t;
}

nlohmann::json playTimes() {
  // Fitted with tools/playtest (the autopilot's steady pace): the slowest of the four modes' runs
  // of a level index over 0.7, rounded up to 5 s and never shorter than the level before; the
  // median run then uses about 56 % of its limit.
  return nlohmann::json::array({25, 35, 35, 40, 50, 70, 70, 105, 105, 120});
}

// Edits the text in place instead of parsing and writing the whole file, so everything outside the
// array keeps its layout. It takes the first match of the key, a colon, one space and the bracket;
// other spacing is not found. Both errors are thrown before `text` is touched.
void replaceArray(std::string& text, const std::string& key, const nlohmann::json& value) {
  const std::string head = "\"" + key + "\": [";
  const size_t at = text.find(head);
  if (at == std::string::npos) throw std::runtime_error("no array \"" + key + "\" to replace");
  const size_t lineStart = text.rfind('\n', at) + 1;  // npos + 1 is 0
  size_t lead = lineStart;
  while (lead < at && (text[lead] == ' ' || text[lead] == '\t')) ++lead;
  const std::string indent = text.substr(lineStart, lead - lineStart);
  // The matching bracket, stepping over strings (a briefing may hold one).
  size_t i = at + head.size();
  // Starts at 1 because `head` already includes the opening bracket; nested arrays raise it, and
  // the loop ends one past the bracket that closes it.
  int depth = 1;
  bool inString = false;
  for (; i < text.size() && depth > 0; ++i) {
    const char ch = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (ch == '\\') ++i;
      else if (ch == '"') inString = false;
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[') {
      ++depth;
    } else if (ch == ']') {
      --depth;
    }
  }
  if (depth != 0) throw std::runtime_error("array \"" + key + "\" is not closed");
  std::string out = head + "\n";
  // Puts one element on a line, one space deeper than the key. An empty value leaves just the two
  // brackets on separate lines.
  for (size_t k = 0; k < value.size(); ++k) out += indent + " " + value[k].dump() + (k + 1 < value.size() ? ",\n" : "\n");
  out += indent + "]";
  // `i` is one past the closing bracket, so the key, both brackets and everything between them are
  // replaced, while a comma after the array stays.
  text.replace(at, i - at, out);
}

}  // namespace citygen
