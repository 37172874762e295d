#pragma once
// Draws the 3D world: every enabled camera in depth order, its mesh renderers lit by the
// scene's directional lights, ambient and fog (engine/render), under the device's quality level
// (QualitySettings: draw distance, fog pulled in to it, texture detail). Without a camera the screen is
// cleared to the background colour. Everything is opaque: material and texture alpha are not
// blended. Up to four directional lights count (the first ones to become active).
//
// GL state: render() sets what it needs for each camera (viewport over the framebuffer, no
// scissor, no blending, depth test LEQUAL with writes, back faces culled with clockwise front
// faces) and, on return, leaves depth test, culling and blending off, the front face
// counter-clockwise, and no program, vertex array or buffer bound. afterCamera is called with
// the depth buffer of that camera's meshes still in place. The texture cache is not collected
// here: its owner does that once a frame.
#include <functional>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "host/window/Gl.h"

namespace host::window {

class SceneRenderer {
 public:
  /// Needs a current GL context; compiles the program and uploads the shapes (GlError if it cannot).
  explicit SceneRenderer(gl::TextureCache& textures);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Called after each camera's meshes with its view-projection matrix (world-space UI draws there).
  using AfterCamera = std::function<void(const engine::Camera&, const engine::Mat4& viewProjection)>;

  /// Sets each camera's aspect from `framebufferPixels` (width, height), clears, draws.
  /// The first camera clears colour and depth; later ones clear depth only and draw over it.
  void render(engine::Engine& engine, engine::Vec2 framebufferPixels, const AfterCamera& afterCamera);

  /// Mesh renderers drawn by the last render() (after culling, summed over cameras), and the
  /// draw calls it took: for tests and the frame statistics.
  int drawnLastFrame() const;
  int drawCallsLastFrame() const;
  /// Draw calls of the shadow pass in the last render() (0 when the quality level has no shadows).
  int shadowDrawCallsLastFrame() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace host::window
