/*
 * Assembles flat-shaded solids from polygons. Each solid works out its corners and passes them to
 * face, together with its centre; face uses that point to tell outside from inside, so the solids
 * need no care about corner direction but must be convex. Faces own their vertices, which keeps
 * edges hard, and they collect in one primitive per material until the caller asks for a copy.
 */
#include "tools/modelgen/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace modelgen {

// The reference is good only until the next new material, since adding a primitive may move the
// others.
GenPrimitive& MeshBuilder::of(int material) {
  for (GenPrimitive& p : prims_)
    if (p.material == material) return p;
  prims_.push_back(GenPrimitive{material, {}, {}});
  return prims_.back();
}

std::vector<GenPrimitive> MeshBuilder::primitives() const {
  std::vector<GenPrimitive> out = prims_;
  // Sorting makes the order independent of which material was drawn first. Materials do not
  // repeat, so there are no ties.
  std::sort(out.begin(), out.end(), [](const GenPrimitive& a, const GenPrimitive& b) { return a.material < b.material; });
  return out;
}

// Corners must go round a flat, convex polygon in either direction; the point inside must lie off
// its plane.
void MeshBuilder::face(const std::vector<Vec3>& corners, const Vec3& inside, const Paint& paint) {
  if (corners.size() < 3) return;
  Vec3 centre(0.f);
  for (const Vec3& c : corners) centre += c;
  centre /= static_cast<float>(corners.size());
  // Newell's normal: sound for any planar polygon, degenerate corners included.
  Vec3 n(0.f);
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vec3& a = corners[i];
    const Vec3& b = corners[(i + 1) % corners.size()];
    n += glm::cross(a, b);
  }
  // The sum's length is twice the polygon's area, so collapsed faces drop out here before
  // normalizing could divide by zero.
  if (glm::length(n) < 1e-9f) return;  // no area: nothing to show
  n = glm::normalize(n);
  std::vector<Vec3> ring = corners;
  // If the normal points towards the inside, ring and normal flip together and stay consistent.
  if (glm::dot(n, centre - inside) < 0.f) {
    std::reverse(ring.begin(), ring.end());
    n = -n;
  }
  GenPrimitive& p = of(paint.material);
  const auto base = static_cast<uint32_t>(p.vertices.size());
  // Texture axes as seen from outside: right is n x up (y), or x for faces looking up or down.
  Vec3 up(0.f, 1.f, 0.f);
  Vec3 right = glm::cross(n, up);
  if (glm::length(right) < 1e-3f) {
    right = Vec3(1.f, 0.f, 0.f);
    up = glm::normalize(glm::cross(right, n));
    // For faces looking up and faces looking down alike, the image's top ends up towards +z.
    if (n.y < 0.f) up = -up;
  } else {
    right = glm::normalize(right);
    up = glm::normalize(glm::cross(right, n));
    if (up.y < 0.f) up = -up;
  }
  float u0 = 1e30f, u1 = -1e30f, v0 = 1e30f, v1 = -1e30f;
  for (const Vec3& c : ring) {
    const float u = glm::dot(c, right), v = glm::dot(c, up);
    u0 = std::min(u0, u);
    u1 = std::max(u1, u);
    v0 = std::min(v0, v);
    v1 = std::max(v1, v);
  }
  for (const Vec3& c : ring) {
    GenVertex v;
    v.position = c;
    v.normal = n;
    v.color = paint.color;
    v.joint = paint.joint;
    // 0.7 accepts normals within about 45 degrees of the axis. Faces that do not qualify take a
    // single texture point for all their corners.
    if (paint.uv == Uv::Face || (paint.uv == Uv::Front && n.z > 0.7f) ||
        (paint.uv == Uv::Sides && std::fabs(n.x) > 0.7f)) {
      const float u = u1 > u0 ? (glm::dot(c, right) - u0) / (u1 - u0) : 0.5f;
      // Stretches the image over the face's own extent: heights from 0.2 to 0.6 put a corner at
      // 0.5 at (0.6 - 0.5) / 0.4 = 0.25. A zero extent falls back to the middle.
      const float t = v1 > v0 ? (v1 - glm::dot(c, up)) / (v1 - v0) : 0.5f;  // v = 0 at the top
      v.uv = Vec2(u, t);
    } else {
      v.uv = paint.uvPoint;
    }
    p.vertices.push_back(v);
  }
  // A fan; the ring turns so that cross(b - a, c - a) points along n.
  for (uint32_t i = 1; i + 1 < ring.size(); ++i) {
    const Vec3 a = ring[0], b = ring[i], c = ring[i + 1];
    if (glm::dot(glm::cross(b - a, c - a), n) >= 0.f) {
      p.indices.insert(p.indices.end(), {base, base + i, base + i + 1});
    } else {
      p.indices.insert(p.indices.end(), {base, base + i + 1, base + i});
    }
  }
}

// Corners 0 to 3 go round the bottom and 4 to 7 round the top in the same order, so i + 4 lies
// above i.
void MeshBuilder::hexahedron(const Vec3 (&c)[8], const Paint& paint) {
  Vec3 centre(0.f);
  for (const Vec3& v : c) centre += v;
  centre /= 8.f;
  face({c[0], c[1], c[2], c[3]}, centre, paint);  // bottom
  face({c[4], c[5], c[6], c[7]}, centre, paint);  // top
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    face({c[i], c[j], c[j + 4], c[i + 4]}, centre, paint);
  }
}

// The top's width and depth scale separately and the shift moves it along z, all before the turn,
// which is about the box's centre. A depth of 0.045 with scale 0.9 and shift 0.015 puts the top
// between z = -0.00525 and 0.03525.
void MeshBuilder::taperedBox(const Vec3& centre, const Vec3& size, const Vec2& topScale, float topShift, const Paint& paint,
                             const Quat& rotation) {
  const Vec3 h = size * 0.5f;
  const Vec2 t(h.x * topScale.x, h.z * topScale.y);
  const Vec3 local[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z},
                         {-t.x, h.y, -t.y + topShift}, {t.x, h.y, -t.y + topShift}, {t.x, h.y, t.y + topShift},
                         {-t.x, h.y, t.y + topShift}};
  Vec3 c[8];
  for (int i = 0; i < 8; ++i) c[i] = centre + rotation * local[i];
  hexahedron(c, paint);
}

void MeshBuilder::box(const Vec3& centre, const Vec3& size, const Paint& paint, const Quat& rotation) {
  taperedBox(centre, size, Vec2(1.f), 0.f, paint, rotation);
}

// A radius of zero at one end makes a cone, with triangles meeting in that point and no cap there.
// A vanishing axis or fewer than three sides draws nothing.
void MeshBuilder::prism(const Vec3& from, const Vec3& to, float radiusFrom, float radiusTo, int sides, const Paint& paint,
                        float spin) {
  const Vec3 axis = to - from;
  const float length = glm::length(axis);
  if (length < 1e-6f || sides < 3) return;
  const Vec3 d = axis / length;
  // The helper must not be parallel to the axis, or the cross product would vanish; steep axes
  // therefore use x instead of y.
  const Vec3 helper = std::fabs(d.y) < 0.9f ? Vec3(0.f, 1.f, 0.f) : Vec3(1.f, 0.f, 0.f);
  const Vec3 a = glm::normalize(glm::cross(helper, d));
  const Vec3 b = glm::cross(d, a);
  std::vector<Vec3> ringA, ringB;
  for (int i = 0; i < sides; ++i) {
    const float ang = spin + 2.f * 3.14159265f * static_cast<float>(i) / static_cast<float>(sides);
    const Vec3 r = a * std::cos(ang) + b * std::sin(ang);
    ringA.push_back(from + r * radiusFrom);
    ringB.push_back(to + r * radiusTo);
  }
  const Vec3 centre = (from + to) * 0.5f;
  if (radiusFrom > 0.f) face(ringA, centre, paint);
  if (radiusTo > 0.f) face(ringB, centre, paint);
  for (int i = 0; i < sides; ++i) {
    const int j = (i + 1) % sides;
    if (radiusFrom > 0.f && radiusTo > 0.f) face({ringA[i], ringA[j], ringB[j], ringB[i]}, centre, paint);
    else if (radiusFrom > 0.f) face({ringA[i], ringA[j], to}, centre, paint);
    else face({from, ringB[j], ringB[i]}, centre, paint);
  }
}

// Rings run from the top pole to the bottom one, and separate radii allow ellipsoids. At least two
// rings are needed for any volume; 3 rings of 6 segments give 18 faces.
void MeshBuilder::sphere(const Vec3& centre, const Vec3& radii, int rings, int segments, const Paint& paint) {
  auto at = [&](int ring, int seg) {
    const float theta = 3.14159265f * static_cast<float>(ring) / static_cast<float>(rings);
    const float phi = 2.f * 3.14159265f * static_cast<float>(seg) / static_cast<float>(segments);
    return centre + Vec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)) * radii;
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const Vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s + 1), d = at(r + 1, s);
      // At the poles two corners of the quad coincide, so a triangle without the duplicate is
      // used.
      if (r == 0) face({a, c, d}, centre, paint);
      else if (r == rings - 1) face({a, b, d}, centre, paint);
      else face({a, b, c, d}, centre, paint);
    }
}

}  // namespace modelgen
