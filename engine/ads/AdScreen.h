#pragma once
// Where the simulated ad network's views sit on the screen, and what a press does while a
// full-screen ad covers it: the part of the ad overlay that is not drawing, so that a tap in
// a window and a tap in a script meet the same ad. Hosts draw the cards at these places.
//
// Sizes are in dp: canvas units at the 720-unit reference height (dp = screen height / 720
// pixels). Places are pixels from the screen's lower-left corner, y up.
#include "engine/ads/AdNetwork.h"
#include "engine/core/Engine.h"
#include "engine/ui/Rect.h"

namespace engine::ads {

class AdScreen {
 public:
  /// A press at `pixels` on a screen of `screenPixels`. True whenever a full-screen ad is
  /// showing: the close control closes it (no reward before its end), anywhere else the press
  /// is only swallowed. Once its time is up the network completes it by itself; with the
  /// network's auto-close off, the close control completes it instead (it did run to its end).
  static bool press(Engine& engine, Vec2 pixels, Vec2 screenPixels);
  /// A full-screen ad covers the screen now.
  static bool covered(const Engine& engine);

  /// Where the close control of a full-screen ad takes presses.
  static ui::Rect closeArea(Vec2 screenPixels);
  /// Where a banner or medium rectangle is drawn.
  static ui::Rect viewArea(const AdNetwork::AdView& view, Vec2 screenPixels);
  /// Whole seconds left on the showing ad (rounded up, never negative), by the network's real clock.
  static int secondsLeft(const Engine& engine, const AdNetwork::ShowingAd& ad);
};

}  // namespace engine::ads
