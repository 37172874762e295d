#pragma once
// Draws the UI: world-space canvases inside a camera's view, then the screen-space canvases,
// the mini-map, the on-screen touch controls, the ad network's views and full-screen ads,
// and a one-line message (e.g. a scene that failed to load) on top.
//
// Everything goes through one batching Painter. GL state on return: blending off, culling off,
// depth writes on, program and vertex array 0; depth testing on after drawWorldCanvases (the
// 3D pass goes on) and off after drawScreen. Viewport, framebuffer and depth function are left alone.
// Texts without a font use DejaVu Sans Bold, baked per pixel size; a text is laid out again
// only when its words, sizes, box, scale or font change.
//
// Canvases are found through Canvas's list of enabled ones, never by walking the scene; what
// each root canvas's tree draws is noted once and checked (by pointer and exact type) each
// frame, so a frame visits the UI's objects only and asks no component its kind.
#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "host/window/Gl.h"

namespace host::window {

class UiRenderer {
 public:
  explicit UiRenderer(gl::TextureCache& textures);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  /// World-space canvases seen by `camera` (depth-tested against the meshes already drawn).
  void drawWorldCanvases(engine::Engine& engine, const engine::Camera& camera, const engine::Mat4& viewProjection);
  /// Everything on the screen plane, for a framebuffer of `framebufferPixels` (width, height).
  void drawScreen(engine::Engine& engine, engine::Vec2 framebufferPixels);

  /// What the last drawScreen or drawWorldCanvases call went through: canvases drawn, objects of
  /// theirs visited (the active ones), canvases whose trees had to be looked at afresh because
  /// something under them changed, and texts laid out because their words, sizes, box or font
  /// changed. A steady frame has neither of the last two: it never walks the scene, asks no
  /// component its kind and lays out no text.
  struct Stats {
    size_t canvases = 0, objects = 0, rebuilds = 0, layouts = 0;
  };
  const Stats& lastPassStats() const;

  /// A line shown at the top of the screen, over the game's UI (under a full-screen ad), until
  /// replaced; empty hides it. Only its first line is kept.
  void setMessage(std::string line);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace host::window
