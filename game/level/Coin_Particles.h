#pragma once
// On the player: collects the coins of a level. Each coin adds 20 to the saved balance at
// once; a second later the HUD balance counts up, one coin value per 0.02 s of game time, to
// whatever the balance is by then, so coins picked up in quick succession count up once.
#include <cstdint>

#include "engine/core/Engine.h"

namespace game {

class Coin_Particles : public engine::Component {
  KRV_COMPONENT(Coin_Particles)
 public:
  static constexpr int kCoinValue = 20;          ///< coins per pickup
  static constexpr double kCountDelay = 1.0;     ///< seconds of game time before the count starts
  static constexpr double kCountStep = 0.02;     ///< seconds of game time per counted value

  int currentcoins = 0;  ///< the balance last counted in on the HUD

 protected:
  void start() override;
  void onTriggerEnter(engine::Collider& other) override;

 private:
  engine::Routine CountCoins();

  char shown_[16] = {};  // the counted value as text, reused on every step
};

}  // namespace game
