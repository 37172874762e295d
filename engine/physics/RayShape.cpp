#include "engine/physics/RayShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

float sane(float v) { return std::isfinite(v) ? std::fabs(v) : 0.f; }
// Normals are scaled by the reciprocal of the radius, as this test always did (in Bullet's vector
// type, which divides that way), so that hits come out the same to the bit.

/// Entry distance of a ray (unit direction) into a sphere at the origin; the ray must start outside.
bool raySphere(const Vec3& o, const Vec3& d, float r, float& t) {
  const float b = glm::dot(o, d), c = glm::dot(o, o) - r * r;
  if (c <= 0.f) return false;  // starts inside or on it
  const float disc = b * b - c;
  if (disc < 0.f || b > 0.f) return false;  // misses, or it lies behind
  t = -b - std::sqrt(disc);
  return t > 0.f;
}

}  // namespace

RayShape RayShape::of(const ShapeDesc& s, const Vec3& scale) {
  const Vec3 sc(sane(scale.x), sane(scale.y), sane(scale.z));
  RayShape r;
  switch (s.kind) {
    case ShapeDesc::Kind::Box:
      r.kind = ShapeDesc::Kind::Box;
      r.half = Vec3(std::max(sane(s.size.x) * sc.x * 0.5f, kMinSize), std::max(sane(s.size.y) * sc.y * 0.5f, kMinSize),
                    std::max(sane(s.size.z) * sc.z * 0.5f, kMinSize));
      return r;
    case ShapeDesc::Kind::Sphere:
      r.radius = std::max(sane(s.size.x) * std::max({sc.x, sc.y, sc.z}), kMinSize);
      return r;
    case ShapeDesc::Kind::Capsule: {
      const ScaledCapsule c = scaledCapsule(s, scale);
      r.radius = c.radius;
      r.axis = c.axis;
      if (2.f * c.halfSegment > kMinSize) {
        r.kind = ShapeDesc::Kind::Capsule;
        r.halfSegment = c.halfSegment;
      }
      return r;
    }
  }
  r.radius = kMinSize;
  return r;
}

bool RayShape::rayEntry(const Vec3& o, const Vec3& d, float maxLen, float& t, Vec3& normal) const {
  switch (kind) {
    case ShapeDesc::Kind::Box: {
      float tNear = -std::numeric_limits<float>::max(), tFar = std::numeric_limits<float>::max();
      int hitAxis = 0;
      for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
          if (std::fabs(o[i]) > half[i]) return false;  // parallel to this slab, outside it
          continue;
        }
        const float inv = 1.f / d[i];
        float t1 = (-half[i] - o[i]) * inv, t2 = (half[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) {
          tNear = t1;
          hitAxis = i;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
      }
      if (tNear <= 0.f || tNear > maxLen) return false;
      normal = Vec3(0.f);
      normal[hitAxis] = d[hitAxis] > 0.f ? -1.f : 1.f;
      t = tNear;
      return true;
    }
    case ShapeDesc::Kind::Sphere: {
      if (!raySphere(o, d, radius, t) || t > maxLen) return false;
      normal = (o + d * t) * (1.f / radius);
      return true;
    }
    case ShapeDesc::Kind::Capsule: {
      const int a = axis;
      const float h = halfSegment, r = radius;
      // Inside when nearer than the radius to the segment.
      Vec3 nearest(0.f);
      nearest[a] = std::clamp(o[a], -h, h);
      const Vec3 off = o - nearest;
      if (glm::dot(off, off) <= r * r) return false;
      float best = std::numeric_limits<float>::max();
      Vec3 bestN(0.f);
      // The straight part: a cylinder about the axis, between the caps' centres.
      Vec3 oc = o, dc = d;
      oc[a] = 0.f;
      dc[a] = 0.f;
      const float qa = glm::dot(dc, dc), qb = glm::dot(oc, dc), qc = glm::dot(oc, oc) - r * r;
      if (qa > 1e-12f && qc > 0.f) {
        const float disc = qb * qb - qa * qc;
        if (disc >= 0.f) {
          const float tc = (-qb - std::sqrt(disc)) / qa;
          const float along = o[a] + d[a] * tc;
          if (tc > 0.f && along >= -h && along <= h) {
            best = tc;
            bestN = (oc + dc * tc) * (1.f / r);
          }
        }
      }
      for (float end : {-h, h}) {
        Vec3 c(0.f);
        c[a] = end;
        float ts;
        if (raySphere(o - c, d, r, ts) && ts < best) {
          best = ts;
          bestN = (o + d * ts - c) * (1.f / r);
        }
      }
      if (best > maxLen) return false;
      t = best;
      normal = bestN;
      return true;
    }
  }
  return false;
}

}  // namespace engine
