#pragma once
// The vertices of the built-in shapes (engine/render/Primitive.h), made once on the CPU and
// uploaded by the scene renderer. Every triangle is wound so that cross(b - a, c - a) points
// out of the surface, along its normals; in our left-handed space that is clockwise on the
// screen, so the renderer culls with glFrontFace(GL_CW). Texture v runs from the top (0).
#include <cstdint>
#include <vector>

#include "engine/render/Primitive.h"

namespace host::window {

struct MeshVertex {
  float position[3];  ///< metres, object space
  float normal[3];    ///< unit length, outwards
  float uv[2];        ///< 0..1, v = 0 at the top of the texture
};

struct MeshGeometry {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  ///< three per triangle
};

/// How finely round shapes are divided; flat ones are the same at both.
enum class MeshDetail { Fine, Coarse };

/// The unit shape `primitive`, centred on the origin. Coarse round shapes are for things
/// small on the screen: llvmpipe's cost is mostly triangles.
MeshGeometry buildMesh(engine::Primitive primitive, MeshDetail detail = MeshDetail::Fine);

}  // namespace host::window
