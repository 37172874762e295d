#pragma once
// On a coin: the pickup sound, played from where the coin was when the coin collector
// (Coin_Particles) takes it. The coin itself goes off in that moment, so the sound plays from
// an object of its own.
#include <memory>

#include "engine/assets/AudioClip.h"
#include "engine/core/Engine.h"

namespace game {

class CoinPickup : public engine::Component {
  KRV_COMPONENT(CoinPickup)
 public:
  std::shared_ptr<engine::AudioClip> sound;

 protected:
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
