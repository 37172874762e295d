#pragma once
// What the simulated ad network puts on the screen: banners and medium rectangles as labelled
// cards at their positions while they are visible, and the one full-screen ad as a card over
// everything with its format, the seconds left and a close control in the top-right corner.
//
// Sizes are in dp: canvas units at the 720-unit reference height (dp = framebuffer height / 720 pixels).
#include <array>

#include "engine/ads/AdNetwork.h"
#include "engine/core/Engine.h"
#include "engine/ui/Rect.h"
#include "host/window/FontAtlas.h"
#include "host/window/Painter.h"

namespace host::window {

class AdOverlay {
 public:
  /// Draws into a screen pass of `framebufferPixels`; `font` may be null (cards without labels).
  void draw(engine::Engine& engine, Painter& painter, FontAtlas* font, engine::Vec2 framebufferPixels);

  /// A press at `pixels` (y up). True whenever a full-screen ad is showing: the close control
  /// closes it (no reward before its end), anywhere else the press is only swallowed.
  /// Once its time is up the network completes it by itself; with the network's auto-close
  /// off, the close control completes it instead (it did run to its end).
  bool press(engine::Engine& engine, engine::Vec2 pixels, engine::Vec2 framebufferPixels);

  /// Where the close control takes presses, pixels (y up).
  static engine::ui::Rect closeArea(engine::Vec2 framebufferPixels);
  /// Where a banner or medium rectangle is drawn, pixels (y up).
  static engine::ui::Rect viewArea(const engine::ads::AdNetwork::AdView& view, engine::Vec2 framebufferPixels);
  /// Whole seconds left on the showing ad (rounded up, never negative), by the network's real clock.
  static int secondsLeft(const engine::Engine& engine, const engine::ads::AdNetwork::ShowingAd& ad);

 private:
  void label(Painter& painter, FontAtlas& font, std::string_view text, const engine::ui::Rect& box, float sizePixels,
             int alignment, engine::Vec4 colour);

  FontAtlas::Layout layout_;
  std::array<char, 96> line_{};  // composed texts (counts) without allocating
};

}  // namespace host::window
