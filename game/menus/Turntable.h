#pragma once
// Turns its object about its own up axis at a steady rate, in real time: the shops' guns and
// vehicles turning on their stand.
#include "engine/core/Engine.h"

namespace game {

class Turntable : public engine::Component {
  KRV_COMPONENT(Turntable)
 public:
  float degreesPerSecond = 40.f;

 protected:
  void update() override;
};

}  // namespace game
