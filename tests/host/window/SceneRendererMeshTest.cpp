// The built-in shapes the scene renderer uploads: unit sized and centred (so a transform's
// scale is the shape's size in metres), outward normals, every triangle wound the way the
// renderer culls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/window/MeshGeometry.h"

using engine::Primitive;
using engine::Vec3;
using host::window::buildMesh;
using host::window::MeshDetail;
using host::window::MeshVertex;

namespace {

// Builds each listed shape at both detail levels and checks its vertices first, then its
// triangles. Vertices must span the expected box, with unit normals and texture coordinates from 0
// to 1. Triangles must wind so that their cross product agrees with the vertex normals and, for
// closed shapes, points away from the origin.
Vec3 at(const MeshVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
Vec3 normalOf(const MeshVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

TEST(SceneRendererMesh, EveryShapeHasItsSizeOutwardNormalsAndOutwardWinding) {
  const struct {
    Primitive mesh;
    Vec3 extent;  // half size on each axis, metres
  } cases[] = {
      {Primitive::Box, {0.5f, 0.5f, 0.5f}},      {Primitive::Sphere, {0.5f, 0.5f, 0.5f}},
      {Primitive::Capsule, {0.25f, 0.5f, 0.25f}}, {Primitive::Cylinder, {0.5f, 0.5f, 0.5f}},
      {Primitive::Plane, {0.5f, 0.f, 0.5f}},     {Primitive::Quad, {0.5f, 0.5f, 0.f}},
  };
  for (const auto& c : cases)
    for (MeshDetail detail : {MeshDetail::Fine, MeshDetail::Coarse}) {
      SCOPED_TRACE(std::string(engine::primitiveName(c.mesh)) + (detail == MeshDetail::Fine ? " fine" : " coarse"));
      const auto mesh = buildMesh(c.mesh, detail);
      ASSERT_FALSE(mesh.indices.empty());
      ASSERT_EQ(mesh.indices.size() % 3, 0u);
      // Starts inside out, so the first vertex sets both bounds and a mesh without vertices fails
      // the extent checks.
      Vec3 lo(1e9f), hi(-1e9f);
      for (const MeshVertex& v : mesh.vertices) {
        lo = glm::min(lo, at(v));
        hi = glm::max(hi, at(v));
        EXPECT_NEAR(glm::length(normalOf(v)), 1.f, 1e-4f);
        EXPECT_TRUE(v.uv[0] >= 0.f && v.uv[0] <= 1.f && v.uv[1] >= 0.f && v.uv[1] <= 1.f);
      }
      // Checking both ends catches an off-centre shape: one spanning 0 to 1 has the right size but
      // fails.
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(hi[axis], c.extent[axis], 1e-4f) << "axis " << axis;
        EXPECT_NEAR(lo[axis], -c.extent[axis], 1e-4f) << "axis " << axis;
      }
      for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        // Must stay fatal and come first, since the lines below index the vertices with these
        // values.
        ASSERT_LT(std::max({mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]}), mesh.vertices.size());
        const MeshVertex &a = mesh.vertices[mesh.indices[t]], &b = mesh.vertices[mesh.indices[t + 1]],
                         &d = mesh.vertices[mesh.indices[t + 2]];
        // Corners (0, 0, 0), (1, 1, 0), (1, 0, 0) give (0, 0, -1). A triangle without area gives
        // zero and fails the strict comparison.
        const Vec3 face = glm::cross(at(b) - at(a), at(d) - at(a));
        ASSERT_GT(glm::dot(face, normalOf(a) + normalOf(b) + normalOf(d)), 0.f) << "triangle " << t / 3;
        // Closed shapes: a face's normal points away from the centre.
        if (c.mesh != Primitive::Plane && c.mesh != Primitive::Quad) {
          // Flat shapes are left out because they pass through the origin, where this product is
          // zero.
          ASSERT_GT(glm::dot(face, (at(a) + at(b) + at(d)) / 3.f), 0.f) << "triangle " << t / 3;
        }
      }
    }
}

}  // namespace
