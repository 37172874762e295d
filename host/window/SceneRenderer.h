#pragma once
// Draws the 3D world: every enabled camera in depth order, its mesh renderers lit by the
// scene's directional light, ambient and fog. Without a camera the screen is cleared to the
// background colour.
#include <functional>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "host/window/Gl.h"

namespace host::window {

class SceneRenderer {
 public:
  explicit SceneRenderer(gl::TextureCache& textures);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Called after each camera's meshes with its view-projection matrix (world-space UI draws there).
  using AfterCamera = std::function<void(const engine::Camera&, const engine::Mat4& viewProjection)>;

  /// Sets each camera's aspect from `framebufferPixels` (width, height), clears, draws.
  void render(engine::Engine& engine, engine::Vec2 framebufferPixels, const AfterCamera& afterCamera);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace host::window
