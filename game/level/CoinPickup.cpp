#include "game/level/CoinPickup.h"

#include "engine/physics/Collider.h"
#include "game/level/Coin_Particles.h"
#include "kit/damage/DetachedSound.h"

namespace game {

KRV_REGISTER(CoinPickup, engine::Component)

void CoinPickup::reflect(engine::TypeBuilder<CoinPickup>& t) { t.field("sound", &CoinPickup::sound); }

void CoinPickup::onTriggerEnter(engine::Collider& other) {
  // The coin's side hears the entry first, while it is still there to be heard from.
  if (!gameObject().compareTag("coin") || !sound) return;
  const auto* collector = other.gameObject().getComponent<Coin_Particles>();
  if (!collector || !collector->isActiveAndEnabled()) return;
  kit::DetachedSound::play(engine(), sound, transform().position(), "CoinSound");
}

}  // namespace game
