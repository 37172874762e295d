/*
 * Gathers world-space triangles, and the closed volumes they bound, as input for a navigation
 * mesh. fromScene filters the engine's colliders and turns each one it accepts into a box, sphere
 * or capsule. Those shapes check their input, send their faces through outwardTriangle to fix the
 * winding, and then record a Solid with its bounds. addTriangle can also be called directly, which
 * adds a face without a volume. Both routes append through vertex, which keeps the overall bounds
 * current, and hash turns the collected data into one number.
 */
#include "engine/nav/NavGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/nav/NavHash.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSettings.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

float segmentDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  // The projection is clamped to the segment's ends. A segment of zero length uses its start, so a
  // capsule with a == b tests like a sphere.
  float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  return glm::length(p - (a + ab * t));
}

Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  return a + ab * t;
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// Moves somewhere in its own hierarchy: a character, an agent, or a part of one.
bool onMovingObject(const GameObject& go) {
  // Climbs from the object itself to the root, so a collider on a limb is caught by a component on
  // the body above it.
  for (Transform* t = &go.transform(); t; t = t->parent()) {
    const GameObject& o = t->gameObject();
    if (o.getComponent<CharacterMover>() || o.getComponent<NavMeshAgent>()) return true;
  }
  return false;
}

}  // namespace

// The comparisons are strict, so a point on the surface is outside. The margin shrinks the shape:
// a half extent of 1 with margin 0.1 accepts offsets below 0.9, and a margin as large as the shape
// accepts nothing.
bool NavGeometry::Solid::contains(const Vec3& p, float margin) const {
  switch (kind) {
    case Kind::Box: {
      Vec3 l = toLocal * (p - center);
      return std::fabs(l.x) < halfExtents.x - margin && std::fabs(l.y) < halfExtents.y - margin &&
             std::fabs(l.z) < halfExtents.z - margin;
    }
    case Kind::Sphere:
      return glm::length(p - center) < radius - margin;
    case Kind::Capsule:
      return segmentDistance(p, a, b) < radius - margin;
  }
  return false;
}

int NavGeometry::vertex(const Vec3& p) {
  // The first vertex sets both bounds; merging it with their zero defaults would pull the world
  // origin into them.
  if (verts_.empty()) {
    bmin_ = bmax_ = p;
  } else {
    bmin_ = glm::min(bmin_, p);
    bmax_ = glm::max(bmax_, p);
  }
  verts_.push_back(p.x);
  verts_.push_back(p.y);
  verts_.push_back(p.z);
  // Three floats per vertex: after the third vertex there are 9 floats and the index is 2.
  return static_cast<int>(verts_.size() / 3 - 1);
}

void NavGeometry::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  if (!finite(a) || !finite(b) || !finite(c)) return;  // a broken transform must not poison the bounds
  int ia = vertex(a), ib = vertex(b), ic = vertex(c);
  tris_.push_back(ia);
  tris_.push_back(ib);
  tris_.push_back(ic);
}

void NavGeometry::outwardTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside) {
  Vec3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, n) <= 0.f) return;  // degenerate: a pole of a round shape
  // A normal pointing towards the inside point means the winding is reversed, and swapping two
  // corners flips it.
  if (glm::dot(n, (a + b + c) / 3.f - inside) < 0.f) addTriangle(a, c, b);
  else addTriangle(a, b, c);
}

void NavGeometry::addBox(const Vec3& center, const Quat& rotation, const Vec3& size) {
  // Negative sizes are taken as mirrored; a box without thickness on some axis is dropped, as it
  // bounds no volume.
  Vec3 h = glm::abs(size) * 0.5f;
  if (!finite(center) || !finite(h) || h.x <= 0 || h.y <= 0 || h.z <= 0) return;
  glm::mat3 r = glm::mat3_cast(glm::normalize(rotation));
  Vec3 c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = center + r * Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  // Corner bits: 1 = +x, 2 = +y, 4 = +z. Each face as two triangles.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  // Each row goes round its face, so corners 0-1-2 and 0-2-3 split it along a diagonal. The rows
  // need no consistent winding, since outwardTriangle turns each triangle.
  for (const auto& f : kFaces) {
    outwardTriangle(c[f[0]], c[f[1]], c[f[2]], center);
    outwardTriangle(c[f[0]], c[f[2]], c[f[3]], center);
  }
  Solid s;
  s.kind = Solid::Kind::Box;
  s.center = center;
  // For a pure rotation the transpose is the inverse, so it takes world directions to box axes.
  s.toLocal = glm::transpose(r);
  s.halfExtents = h;
  s.boundsMin = s.boundsMax = c[0];
  // Bounds come from the turned corners: a 2 m cube turned 45 degrees about y reaches 1.41 m along
  // x and z, not 1.
  for (const Vec3& p : c) {
    s.boundsMin = glm::min(s.boundsMin, p);
    s.boundsMax = glm::max(s.boundsMax, p);
  }
  solids_.push_back(s);
}

void NavGeometry::addSphere(const Vec3& center, float radius) {
  radius = std::fabs(radius);
  if (!finite(center) || !std::isfinite(radius) || radius <= 0) return;
  addRoundShape(center, center, radius);
  Solid s;
  s.kind = Solid::Kind::Sphere;
  s.center = center;
  s.radius = radius;
  s.boundsMin = center - Vec3(radius);
  s.boundsMax = center + Vec3(radius);
  solids_.push_back(s);
}

void NavGeometry::addCapsule(const Vec3& a, const Vec3& b, float radius) {
  radius = std::fabs(radius);
  if (!finite(a) || !finite(b) || !std::isfinite(radius) || radius <= 0) return;
  addRoundShape(a, b, radius);
  Solid s;
  s.kind = Solid::Kind::Capsule;
  s.a = a;
  s.b = b;
  s.center = (a + b) * 0.5f;
  s.radius = radius;
  s.boundsMin = glm::min(a, b) - Vec3(radius);
  s.boundsMax = glm::max(a, b) + Vec3(radius);
  solids_.push_back(s);
}

void NavGeometry::addRoundShape(const Vec3& a, const Vec3& b, float radius) {
  // Rings of latitude: the lower half around `a`, the upper half around `b`; for a sphere a == b.
  constexpr int kSegments = 12, kHalfRings = 3;
  Vec3 axis = b - a;
  // A sphere has no axis of its own, so up is used.
  axis = glm::dot(axis, axis) > 1e-12f ? glm::normalize(axis) : Vec3(0, 1, 0);
  // Crossing with up would give almost nothing for a near-vertical axis, so x is taken there; the
  // next step removes any part of it along the axis.
  Vec3 u = std::fabs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, Vec3(0, 1, 0))) : Vec3(1, 0, 0);
  u = glm::normalize(u - axis * glm::dot(u, axis));
  Vec3 v = glm::cross(axis, u);
  std::vector<Vec3> rings;  // (kHalfRings + 1) * 2 rings of kSegments points
  for (int half = 0; half < 2; ++half)
    for (int i = 0; i <= kHalfRings; ++i) {
      // The lower half runs through -90, -60, -30 and 0 degrees, the upper through 0, 30, 60 and
      // 90. The two equator rings form a capsule's straight wall; for a sphere they coincide and
      // the band between them has no area.
      float lat = (half == 0 ? -1.f + static_cast<float>(i) / kHalfRings : static_cast<float>(i) / kHalfRings) *
                  1.5707963f;
      const Vec3& c = half == 0 ? a : b;
      for (int s = 0; s < kSegments; ++s) {
        float lon = static_cast<float>(s) * 6.2831853f / kSegments;
        rings.push_back(c + axis * (radius * std::sin(lat)) +
                        (u * std::cos(lon) + v * std::sin(lon)) * (radius * std::cos(lat)));
      }
    }
  const int ringCount = static_cast<int>(rings.size()) / kSegments;
  for (int r = 0; r + 1 < ringCount; ++r)
    for (int s = 0; s < kSegments; ++s) {
      // The last segment joins back to the first, closing the ring.
      int s1 = (s + 1) % kSegments;
      const Vec3& p00 = rings[static_cast<size_t>(r * kSegments + s)];
      const Vec3& p01 = rings[static_cast<size_t>(r * kSegments + s1)];
      const Vec3& p10 = rings[static_cast<size_t>((r + 1) * kSegments + s)];
      const Vec3& p11 = rings[static_cast<size_t>((r + 1) * kSegments + s1)];
      Vec3 mid = (p00 + p11) * 0.5f;
      // The nearest point of the segment lies within the shape, which is all the winding test
      // needs.
      Vec3 inside = closestOnSegment(mid, a, b);
      outwardTriangle(p00, p01, p11, inside);
      outwardTriangle(p00, p11, p10, inside);
    }
}

NavGeometry NavGeometry::fromScene(Engine& engine, const NavSettings& settings) {
  NavGeometry g;
  for (Component* comp : engine.componentsInOrder()) {
    auto* c = dynamic_cast<Collider*>(comp);
    if (!c || dynamic_cast<CharacterMover*>(c) || c->isTrigger || !c->isActiveAndEnabled()) continue;
    const GameObject& go = c->gameObject();
    int layer = go.layer();
    // The range test must come before the shift, because shifting a 32-bit value by 32 or more, or
    // by a negative count, is undefined.
    if (layer < 0 || layer > 31 || !(settings.layerMask & (1u << layer))) continue;
    if (onMovingObject(go)) continue;

    const Transform& t = c->transform();
    ShapeDesc s = c->shapeDesc();
    Vec3 scale = t.lossyScale(), sc = glm::abs(scale);
    Quat rot = t.rotation();
    // The offset keeps the sign of the scale, so a mirrored object has its collider on the
    // mirrored side; the sizes below use absolute values.
    Vec3 center = t.position() + rot * (s.center * scale);
    switch (s.kind) {
      case ShapeDesc::Kind::Box:
        g.addBox(center, rot, glm::abs(s.size) * sc);
        break;
      case ShapeDesc::Kind::Sphere:
        // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale
        // (1,2,1) becomes 1.
        g.addSphere(center, std::fabs(s.size.x) * std::max({sc.x, sc.y, sc.z}));
        break;
      case ShapeDesc::Kind::Capsule: {
        // The capsule physics holds, so the mesh leaves out exactly what agents would bump into.
        const ScaledCapsule c = scaledCapsule(s, scale);
        Vec3 dir(0.f);
        dir[c.axis] = 1.f;
        const Vec3 d = rot * dir * c.halfSegment;
        g.addCapsule(center - d, center + d, c.radius);
        break;
      }
    }
  }
  return g;
}

uint64_t NavGeometry::hash() const {
  NavHash h;
  // Each count goes in before its data, so values cannot slide from one array into the next and
  // leave the stream unchanged.
  h.value(verts_.size());
  if (!verts_.empty()) h.bytes(verts_.data(), verts_.size() * sizeof(float));
  h.value(tris_.size());
  if (!tris_.empty()) h.bytes(tris_.data(), tris_.size() * sizeof(int));
  h.value(solids_.size());
  // Hashed field by field because the padding after kind has no defined contents. The bounds are
  // left out, as they follow from the other fields.
  for (const Solid& s : solids_) {
    h.value(s.kind);
    h.value(s.center);
    h.value(s.toLocal);
    h.value(s.halfExtents);
    h.value(s.a);
    h.value(s.b);
    h.value(s.radius);
  }
  return h.result();
}

}  // namespace engine
