/*
 * Draws a frame in two passes, the 3D scene and then the screen's UI, into whichever framebuffer
 * the caller has bound. When the render scale calls for fewer pixels, the scene goes to a private
 * framebuffer first and is blitted to the caller's. World-space canvases are drawn from inside the
 * scene pass through a stored callback, which reads the engine pointer that is set only while a
 * frame is being drawn.
 */
#include "host/window/FrameRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/QualitySettings.h"

namespace host::window {

FrameRenderer::FrameRenderer() : scene_(textures_), ui_(textures_) {
  worldUi_ = [this](const engine::Camera& camera, const engine::Mat4& viewProjection) {
    ui_.drawWorldCanvases(*engine_, camera, viewProjection);
  };
}

FrameRenderer::~FrameRenderer() { releaseScaled(); }

void FrameRenderer::releaseScaled() {
  if (scaled_.fbo) glDeleteFramebuffers(1, &scaled_.fbo);
  if (scaled_.colour) glDeleteRenderbuffers(1, &scaled_.colour);
  if (scaled_.depth) glDeleteRenderbuffers(1, &scaled_.depth);
  // Zeroed names make a second release harmless and force the next prepareScaled() to build anew.
  scaled_ = {};
}

bool FrameRenderer::prepareScaled(int width, int height) {
  if (scaled_.fbo && scaled_.width == width && scaled_.height == height) return true;
  releaseScaled();
  glGenFramebuffers(1, &scaled_.fbo);
  glGenRenderbuffers(1, &scaled_.colour);
  glGenRenderbuffers(1, &scaled_.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, scaled_.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, scaled_.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, scaled_.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaled_.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, scaled_.depth);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  scaled_.width = width;
  scaled_.height = height;
  if (!ok) releaseScaled();
  return ok;
}

void FrameRenderer::draw(engine::Engine& engine, engine::Vec2 fb) {
  engine_ = &engine;
  const auto fw = static_cast<GLsizei>(fb.x), fh = static_cast<GLsizei>(fb.y);
  const float scale = std::clamp(engine::QualitySettings::current(engine).renderScale, 0.25f, 1.f);
  // At scale 0.5, 1920x1080 becomes 960x540; a 1-pixel side at 0.25 rounds to 0 and is raised to
  // 1.
  const auto sw = static_cast<GLsizei>(std::max(1.f, std::round(fb.x * scale)));
  const auto sh = static_cast<GLsizei>(std::max(1.f, std::round(fb.y * scale)));
  GLint target = 0;  // the framebuffer the frame is for (the window's, or a screenshot's)
  // Must be read before prepareScaled(), which binds its own framebuffer.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  // A driver that cannot make the smaller picture draws at full size rather than not at all.
  const bool scaled = fw > 0 && fh > 0 && (sw < fw || sh < fh) && prepareScaled(sw, sh);
  if (scaled) {
    glBindFramebuffer(GL_FRAMEBUFFER, scaled_.fbo);
    glViewport(0, 0, sw, sh);
    scene_.render(engine, {static_cast<float>(sw), static_cast<float>(sh)}, worldUi_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
    // Colour only: GL allows linear filtering for no other buffer in a blit.
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, fw, fh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  // Also needed after a failed prepareScaled(): deleting the bound framebuffer resets the binding
  // to 0, which need not be the target.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  glViewport(0, 0, fw, fh);
  if (!scaled) scene_.render(engine, fb, worldUi_);
  sceneSize_ = scaled ? engine::Vec2(static_cast<float>(sw), static_cast<float>(sh)) : fb;
  ui_.drawScreen(engine, fb);
  textures_.collect();
  engine_ = nullptr;
}

}  // namespace host::window
