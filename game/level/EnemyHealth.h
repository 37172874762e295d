#pragma once
// Sits on the world-space canvas of an enemy's health bar: when it starts, the canvas takes
// the camera on the level manager's `cameran` as its world camera.
#include "engine/core/Engine.h"

namespace game {

class EnemyHealth : public engine::Component {
  KRV_COMPONENT(EnemyHealth)

 protected:
  void start() override;
};

}  // namespace game
