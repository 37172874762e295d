#pragma once
// What the simulated ad network puts on the screen: banners and medium rectangles as labelled
// cards at their positions while they are visible, and the one full-screen ad as a card over
// everything with its format, the seconds left and a close control in the top-right corner.
//
// Sizes are in dp: canvas units at the 720-unit reference height (dp = framebuffer height / 720 pixels).
// Presses never reach this class: the engine's pointer router hands them to AdScreen first.
#include <array>

#include "engine/ads/AdNetwork.h"
#include "engine/ads/AdScreen.h"
#include "engine/core/Engine.h"
#include "engine/ui/Rect.h"
#include "host/window/FontAtlas.h"
#include "host/window/Painter.h"

namespace host::window {

class AdOverlay {
 public:
  /// Draws into a screen pass of `framebufferPixels`; `font` may be null (cards without labels).
  /// The places, and what a press on the cards does, are engine::ads::AdScreen's.
  void draw(engine::Engine& engine, Painter& painter, FontAtlas* font, engine::Vec2 framebufferPixels);

 private:
  void label(Painter& painter, FontAtlas& font, std::string_view text, const engine::ui::Rect& box, float sizePixels,
             int alignment, engine::Vec4 colour);

  FontAtlas::Layout layout_;
  std::array<char, 96> line_{};  // composed texts (counts) without allocating
};

}  // namespace host::window
