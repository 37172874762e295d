#pragma once
// Draws the engine's short effects (engine/render/Effects.h) into a camera's view after its
// meshes: bullet holes flat on their surfaces, dust and blood as soft covering sprites, then
// flashes, sparks and tracers as added light. Depth tested against the meshes, never written,
// so effects hide behind walls but never hide each other. One dynamic vertex buffer, two draws.
//
// GL state: draw() turns blending on and culling and depth writes off; on return blending is
// off, depth writes on, and no program, vertex array or buffer is bound.
#include "engine/camera/Camera.h"
#include "engine/render/Effects.h"
#include "host/window/Gl.h"

namespace host::window {

class EffectRenderer {
 public:
  EffectRenderer();  ///< needs a current GL context
  ~EffectRenderer();
  EffectRenderer(const EffectRenderer&) = delete;
  EffectRenderer& operator=(const EffectRenderer&) = delete;

  void draw(const engine::Effects& effects, const engine::Camera& camera, const engine::Mat4& viewProjection);
  /// Quads drawn by the last draw(), for tests.
  int quadsLastDraw() const { return quads_; }

 private:
  struct Vertex {
    float position[3];
    float colour[4];
    float corner[3];  // x, y in -1..1 across the quad; z its shape (0 soft, 1 hole, 2 streak)
  };
  void quad(const engine::Vec3& centre, const engine::Vec3& right, const engine::Vec3& up, const engine::Vec4& colour,
            float shape);

  GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLint uViewProjection_ = -1;
  std::vector<Vertex> vertices_;  // reused every frame
  int quads_ = 0;
};

}  // namespace host::window
