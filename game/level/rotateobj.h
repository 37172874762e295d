#pragma once
// Spins its object about its own X axis at 3600 degrees per second of game time (props that
// whirl: fans, beacons). Stands still while the game is paused.
#include "engine/core/Engine.h"

namespace game {

class rotateobj : public engine::Component {
  KRV_COMPONENT(rotateobj)
 public:
  static constexpr float kDegreesPerSecond = 180.f * 20.f;

 protected:
  void update() override;
};

}  // namespace game
