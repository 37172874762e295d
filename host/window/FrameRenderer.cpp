#include "host/window/FrameRenderer.h"

namespace host::window {

FrameRenderer::FrameRenderer() : scene_(textures_), ui_(textures_) {
  worldUi_ = [this](const engine::Camera& camera, const engine::Mat4& viewProjection) {
    ui_.drawWorldCanvases(*engine_, camera, viewProjection);
  };
}

void FrameRenderer::draw(engine::Engine& engine, engine::Vec2 fb) {
  engine_ = &engine;
  glViewport(0, 0, static_cast<GLsizei>(fb.x), static_cast<GLsizei>(fb.y));
  scene_.render(engine, fb, worldUi_);
  ui_.drawScreen(engine, fb);
  textures_.collect();
  engine_ = nullptr;
}

}  // namespace host::window
