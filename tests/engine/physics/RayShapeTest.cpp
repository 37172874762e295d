// The exact ray tests on boxes, spheres and capsules, in the shape's own frame, and the sizes
// a collider's description takes at a world scale.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/RayShape.h"

using engine::RayShape;
using engine::ShapeDesc;
using engine::Vec3;

namespace {

RayShape box(Vec3 half) {
  RayShape s;
  s.kind = ShapeDesc::Kind::Box;
  s.half = half;
  return s;
}
// Leaves kind untouched and so relies on a fresh RayShape being a sphere.
RayShape sphere(float r) {
  RayShape s;
  s.radius = r;
  return s;
}
// halfSegment runs from the middle to the centre of a cap, so the shape reaches halfSegment +
// radius along its axis. Axis 0, 1 or 2 is x, y or z.
RayShape capsule(float r, float halfSegment, int axis) {
  RayShape s;
  s.kind = ShapeDesc::Kind::Capsule;
  s.radius = r;
  s.halfSegment = halfSegment;
  s.axis = axis;
  return s;
}

struct Case {
  const char* what;
  RayShape shape;
  Vec3 origin, direction;  // direction of unit length
  float maxDistance;
  bool hits;
  float t;       // when it hits
  Vec3 normal;   // when it hits
};

}  // namespace

// A hit means entering the surface from outside. Starting inside or exactly on the surface is a
// miss, while a ray that merely grazes it, or reaches it exactly at maxDistance, is a hit.
TEST(RayShape, EntersFromOutsideAheadAndWithinReachOnly) {
  // The box reaches 1, 2 and 3 from the origin along x, y and z. The capsule stands along y,
  // straight between -1 and 1, with its tips at -1.5 and 1.5. So a ray falling from y = 5 meets
  // the tip after 3.5, but at x = 0.5 it touches the side where cap and straight part join, after
  // 4.
  const RayShape b = box({1, 2, 3}), s = sphere(1), c = capsule(0.5f, 1, 1);
  const float far = 100;
  const Case cases[] = {
      {"box, head on", b, {-5, 0, 0}, {1, 0, 0}, far, true, 4, {-1, 0, 0}},
      {"box, from above", b, {0.5f, 9, 0}, {0, -1, 0}, far, true, 7, {0, 1, 0}},
      {"box, starting inside", b, {0, 0, 0}, {1, 0, 0}, far, false, 0, {}},
      {"box, starting on its face going in", b, {-1, 0, 0}, {1, 0, 0}, far, false, 0, {}},
      {"box, lying behind", b, {5, 0, 0}, {1, 0, 0}, far, false, 0, {}},
      {"box, parallel outside a slab", b, {-5, 2.5f, 0}, {1, 0, 0}, far, false, 0, {}},
      {"box, parallel in the plane of a face", b, {-5, 2, 0}, {1, 0, 0}, far, true, 4, {-1, 0, 0}},
      {"box, exactly at reach", b, {-5, 0, 0}, {1, 0, 0}, 4, true, 4, {-1, 0, 0}},
      {"box, short of reach", b, {-5, 0, 0}, {1, 0, 0}, 3.9f, false, 0, {}},
      {"sphere, head on", s, {0, 0, -5}, {0, 0, 1}, far, true, 4, {0, 0, -1}},
      {"sphere, grazing", s, {-5, 1, 0}, {1, 0, 0}, far, true, 5, {0, 1, 0}},
      {"sphere, just missing", s, {-5, 1.001f, 0}, {1, 0, 0}, far, false, 0, {}},
      {"sphere, starting inside", s, {0, 0, 0.5f}, {0, 0, 1}, far, false, 0, {}},
      {"sphere, starting on it", s, {0, 0, -1}, {0, 0, 1}, far, false, 0, {}},
      {"sphere, lying behind", s, {0, 0, 5}, {0, 0, 1}, far, false, 0, {}},
      {"capsule, on the straight part", c, {-5, 0.5f, 0}, {1, 0, 0}, far, true, 4.5f, {-1, 0, 0}},
      {"capsule, on a cap", c, {0, 5, 0}, {0, -1, 0}, far, true, 3.5f, {0, 1, 0}},
      {"capsule, grazing the straight part", c, {-5, 0, 0.5f}, {1, 0, 0}, far, true, 5, {0, 0, 1}},
      {"capsule, along its axis touching a cap", c, {0.5f, 5, 0}, {0, -1, 0}, far, true, 4, {1, 0, 0}},
      {"capsule, along its axis outside", c, {0.6f, 5, 0}, {0, -1, 0}, far, false, 0, {}},
      {"capsule, starting in the straight part", c, {0, 0.9f, 0.2f}, {1, 0, 0}, far, false, 0, {}},
      {"capsule, starting in a cap", c, {0, 1.3f, 0}, {0, 1, 0}, far, false, 0, {}},
      {"capsule, beyond reach", c, {-5, 0, 0}, {1, 0, 0}, 4, false, 0, {}},
      {"capsule along x, on its end", capsule(0.5f, 1, 0), {5, 0, 0}, {-1, 0, 0}, far, true, 3.5f, {1, 0, 0}},
      {"capsule along z, past its end", capsule(0.5f, 1, 2), {0, 5, 1.6f}, {0, -1, 0}, far, false, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Neither start value can pass as a right answer, so a reported hit that leaves its outputs
    // unwritten fails.
    float t = -1;
    Vec3 n(0.f);
    ASSERT_EQ(k.shape.rayEntry(k.origin, k.direction, k.maxDistance, t, n), k.hits);
    // On a miss the outputs are not compared, so the table's t and normal are mere fillers there.
    if (!k.hits) continue;
    EXPECT_NEAR(t, k.t, 1e-4f);
    EXPECT_LT(glm::length(n - k.normal), 1e-4f) << n.x << " " << n.y << " " << n.z;
  }
}

TEST(RayShape, TakesTheSizeOfItsDescriptionAtTheWorldScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // What size holds depends on the kind: full edge lengths for a box, the radius in x for a
  // sphere, radius in x and full height in y for a capsule.
  auto desc = [](ShapeDesc::Kind k, Vec3 size, int direction = 1) {
    ShapeDesc d;
    d.kind = k;
    d.size = size;
    d.direction = direction;
    return d;
  };
  // kind is the expected result and may differ from the kind in desc, since a capsule without a
  // straight part becomes a sphere.
  struct Size {
    const char* what;
    ShapeDesc desc;
    Vec3 scale;
    ShapeDesc::Kind kind;
    Vec3 half;
    float radius, halfSegment;
    // For the first box, 2, 4, 6 times 1, -2, 0.5 gives halves 1, 4, 1.5, the sign dropped. The
    // capsule along z has height 4 * 2 = 8, so 4 - 0.5 = 3.5 is left beside the cap. At x scale 2
    // the fat one has radius 1 and half height 1, which leaves nothing.
    int axis;
  } cases[] = {
      {"box, mirrored and squashed", desc(ShapeDesc::Kind::Box, {2, 4, 6}), {1, -2, 0.5f}, ShapeDesc::Kind::Box, {1, 4, 1.5f}, 0, 0, 1},
      {"box, flat", desc(ShapeDesc::Kind::Box, {2, 0, 2}), {1, 1, 1}, ShapeDesc::Kind::Box, {1, RayShape::kMinSize, 1}, 0, 0, 1},
      {"sphere, the widest scale", desc(ShapeDesc::Kind::Sphere, {0.5f, 0, 0}), {1, 3, 2}, ShapeDesc::Kind::Sphere, {}, 1.5f, 0, 1},
      {"sphere, not a number", desc(ShapeDesc::Kind::Sphere, {nan, 0, 0}), {1, 1, 1}, ShapeDesc::Kind::Sphere, {}, RayShape::kMinSize, 0, 1},
      {"capsule, stretched along z", desc(ShapeDesc::Kind::Capsule, {0.5f, 4, 0}, 2), {1, 1, 2}, ShapeDesc::Kind::Capsule, {}, 0.5f, 3.5f, 2},
      {"capsule, too fat for a straight part", desc(ShapeDesc::Kind::Capsule, {0.5f, 2, 0}), {2, 1, 1}, ShapeDesc::Kind::Sphere, {}, 1, 0, 1},
      {"capsule, a bad axis is y", desc(ShapeDesc::Kind::Capsule, {0.5f, 3, 0}, 7), {1, 1, 1}, ShapeDesc::Kind::Capsule, {}, 0.5f, 1, 1},
  };
  for (const Size& c : cases) {
    SCOPED_TRACE(c.what);
    RayShape s = RayShape::of(c.desc, c.scale);
    EXPECT_EQ(s.kind, c.kind);
    if (c.kind == ShapeDesc::Kind::Box) {
      EXPECT_LT(glm::length(s.half - c.half), 1e-6f);
      // Radius and segment carry no meaning for a box, so they are not compared.
      continue;
    }
    EXPECT_FLOAT_EQ(s.radius, c.radius);
    EXPECT_FLOAT_EQ(s.halfSegment, c.halfSegment);
    // A sphere looks the same along each axis, so the axis matters just for capsules.
    if (c.kind == ShapeDesc::Kind::Capsule) {
      EXPECT_EQ(s.axis, c.axis);
    }
  }
}
