#include "host/window/MeshGeometry.h"

#include <cmath>

#include "engine/math/Math.h"

namespace host::window {

namespace {

using engine::Vec2;
using engine::Vec3;

constexpr float kPi = 3.14159265358979f;

struct Builder {
  MeshGeometry mesh;
  int segments = 24;  // around the y axis

  uint16_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
    mesh.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}});
    return static_cast<uint16_t>(mesh.vertices.size() - 1);
  }
  static Vec3 at(const MeshVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
  static Vec3 normalOf(const MeshVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

  // Winds each triangle by its normals, so no shape can get a face backwards; a triangle
  // without area (at a pole) is dropped.
  void triangle(uint16_t a, uint16_t b, uint16_t c) {
    const MeshVertex &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
    const Vec3 face = glm::cross(at(vb) - at(va), at(vc) - at(va));
    if (glm::length(face) < 1e-9f) return;
    const Vec3 outward = normalOf(va) + normalOf(vb) + normalOf(vc);
    if (glm::dot(face, outward) >= 0.f) {
      mesh.indices.insert(mesh.indices.end(), {a, b, c});
    } else {
      mesh.indices.insert(mesh.indices.end(), {a, c, b});
    }
  }
  void quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

  // A flat square face of side 1 at `normal` × `offset`, `up` being the texture's top.
  void face(Vec3 normal, Vec3 up, float offset) {
    // Seen from outside (looking along -normal), right is up × view direction in our left-handed space.
    const Vec3 right = glm::cross(normal, up);
    const Vec3 c = normal * offset;
    const uint16_t tl = vertex(c + (up - right) * 0.5f, normal, {0.f, 0.f});
    const uint16_t tr = vertex(c + (up + right) * 0.5f, normal, {1.f, 0.f});
    const uint16_t br = vertex(c + (right - up) * 0.5f, normal, {1.f, 1.f});
    const uint16_t bl = vertex(c - (up + right) * 0.5f, normal, {0.f, 1.f});
    quad(tl, tr, br, bl);
  }

  // A ring of segments + 1 vertices (the seam is doubled for the texture) at height y.
  uint16_t ring(float y, float radius, float normalY, float v) {
    const float normalXZ = std::sqrt(std::max(0.f, 1.f - normalY * normalY));
    uint16_t first = 0;
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.f * kPi * static_cast<float>(s) / segments;
      const Vec3 around(std::sin(phi), 0.f, std::cos(phi));
      const uint16_t i = vertex(around * radius + Vec3(0.f, y, 0.f), around * normalXZ + Vec3(0.f, normalY, 0.f),
                                {static_cast<float>(s) / segments, v});
      if (s == 0) first = i;
    }
    return first;
  }
  void joinRings(uint16_t upper, uint16_t lower) {
    for (int s = 0; s < segments; ++s) {
      const auto u = static_cast<uint16_t>(upper + s), l = static_cast<uint16_t>(lower + s);
      quad(u, static_cast<uint16_t>(u + 1), static_cast<uint16_t>(l + 1), l);
    }
  }
  // A round cap at height y facing `normalY` (+1 up, -1 down), as a fan.
  void cap(float y, float radius, float normalY) {
    const Vec3 n(0.f, normalY, 0.f);
    const uint16_t centre = vertex({0.f, y, 0.f}, n, {0.5f, 0.5f});
    const uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
    for (int s = 0; s <= segments; ++s) {
      const float phi = 2.f * kPi * static_cast<float>(s) / segments;
      vertex({std::sin(phi) * radius, y, std::cos(phi) * radius}, n,
             {0.5f + 0.5f * std::sin(phi), 0.5f - 0.5f * std::cos(phi) * normalY});
    }
    for (int s = 0; s < segments; ++s)
      triangle(centre, static_cast<uint16_t>(first + s), static_cast<uint16_t>(first + s + 1));
  }
  // Latitude rings of a sphere of `radius` centred at `centreY`, from polar angle `from` to `to`.
  void sphereBand(float radius, float centreY, float from, float to, int stacks, float v0, float v1,
                  uint16_t* previous) {
    for (int k = 0; k <= stacks; ++k) {
      const float t = static_cast<float>(k) / stacks;
      const float theta = from + (to - from) * t;
      const uint16_t r = ring(centreY + radius * std::cos(theta), radius * std::sin(theta), std::cos(theta),
                              v0 + (v1 - v0) * t);
      if (*previous != UINT16_MAX) joinRings(*previous, r);
      *previous = r;
    }
  }
};

}  // namespace

MeshGeometry buildMesh(engine::Primitive primitive, MeshDetail detail) {
  using engine::Primitive;
  const bool fine = detail == MeshDetail::Fine;
  Builder b;
  b.segments = fine ? 16 : 8;
  const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  switch (primitive) {
    case Primitive::Box:
      b.face(-z, y, 0.5f);
      b.face(z, y, 0.5f);
      b.face(x, y, 0.5f);
      b.face(-x, y, 0.5f);
      b.face(y, z, 0.5f);
      b.face(-y, -z, 0.5f);
      break;
    case Primitive::Sphere: {
      uint16_t previous = UINT16_MAX;
      b.sphereBand(0.5f, 0.f, 0.f, kPi, fine ? 12 : 6, 0.f, 1.f, &previous);
      break;
    }
    case Primitive::Capsule: {
      // Radius 0.25: hemispheres centred 0.25 above and below the middle, joined by a wall.
      uint16_t previous = UINT16_MAX;
      b.sphereBand(0.25f, 0.25f, 0.f, kPi * 0.5f, fine ? 4 : 2, 0.f, 0.25f, &previous);
      b.sphereBand(0.25f, -0.25f, kPi * 0.5f, kPi, fine ? 4 : 2, 0.75f, 1.f, &previous);
      break;
    }
    case Primitive::Cylinder: {
      const uint16_t top = b.ring(0.5f, 0.5f, 0.f, 0.f);
      const uint16_t bottom = b.ring(-0.5f, 0.5f, 0.f, 1.f);
      b.joinRings(top, bottom);
      b.cap(0.5f, 0.5f, 1.f);
      b.cap(-0.5f, 0.5f, -1.f);
      break;
    }
    case Primitive::Plane:
      b.face(y, z, 0.f);
      break;
    case Primitive::Quad:
      b.face(-z, y, 0.f);
      break;
  }
  return std::move(b.mesh);
}

}  // namespace host::window
