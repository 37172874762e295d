#pragma once
// One frame on the screen: the 3D world through every camera with the world-space UI inside
// it, then the screen's UI on top. Draws into the framebuffer that is bound.
#include "host/window/Gl.h"
#include "host/window/SceneRenderer.h"
#include "host/window/UiRenderer.h"

namespace host::window {

class FrameRenderer {
 public:
  FrameRenderer();
  void draw(engine::Engine& engine, engine::Vec2 framebufferPixels);
  UiRenderer& ui() { return ui_; }

 private:
  gl::TextureCache textures_;
  SceneRenderer scene_;
  UiRenderer ui_;
  SceneRenderer::AfterCamera worldUi_;  // made once: the frame builds no callables
  engine::Engine* engine_ = nullptr;    // the engine of the frame being drawn, for worldUi_
};

}  // namespace host::window
