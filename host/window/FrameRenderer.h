#pragma once
// One frame on the screen: the 3D world through every camera with the world-space UI inside
// it, then the screen's UI on top. Draws into the framebuffer that is bound. Below a quality
// level's full render scale the 3D view is drawn into a smaller offscreen picture and
// stretched over the screen; the UI is always drawn at the screen's own pixels.
#include "host/window/Gl.h"
#include "host/window/SceneRenderer.h"
#include "host/window/UiRenderer.h"

namespace host::window {

class FrameRenderer {
 public:
  FrameRenderer();
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  void draw(engine::Engine& engine, engine::Vec2 framebufferPixels);
  UiRenderer& ui() { return ui_; }
  /// Pixels (width, height) the last frame's 3D view was drawn at.
  engine::Vec2 sceneSizeLastFrame() const { return sceneSize_; }

 private:
  /// The offscreen picture for a reduced render scale, made again only when its size changes.
  struct Scaled {
    GLuint fbo = 0, colour = 0, depth = 0;
    int width = 0, height = 0;
  };
  bool prepareScaled(int width, int height);
  void releaseScaled();

  gl::TextureCache textures_;
  SceneRenderer scene_;
  UiRenderer ui_;
  SceneRenderer::AfterCamera worldUi_;  // made once: the frame builds no callables
  engine::Engine* engine_ = nullptr;    // the engine of the frame being drawn, for worldUi_
  Scaled scaled_;
  engine::Vec2 sceneSize_{0.f, 0.f};
};

}  // namespace host::window
