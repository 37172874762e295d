/*
 * Collects coins on touch and animates the HUD balance afterwards. The store is updated in the
 * trigger callback, while CountCoins() catches the display up later, with currentcoins marking how
 * far it has got.
 */
#include "game/level/Coin_Particles.h"

#include <cstdio>
#include <string_view>

#include "engine/physics/Collider.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/ProgressKeys.h"
#include "game/flow/levelmanager.h"
#include "game/menus/MenuSupport.h"

namespace game {

KRV_REGISTER(Coin_Particles, engine::Component)

void Coin_Particles::reflect(engine::TypeBuilder<Coin_Particles>& t) {
  t.field("currentcoins", &Coin_Particles::currentcoins);
}

void Coin_Particles::start() {
  engine::Store& store = engine().store();
  // A negative saved balance is reset to 0 before it becomes the starting point of the count.
  if (store.getInt(krv::flow::kCoins) < 0) store.setInt(krv::flow::kCoins, 0);
  currentcoins = store.getInt(krv::flow::kCoins);
}

void Coin_Particles::onTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().compareTag("coin")) return;
  other.gameObject().setActive(false);
  menus::addCoins(engine().store(), kCoinValue);
  levelmanager* lm = levelmanager::shared(engine()).ins.get();
  if (lm) flow::setActive(*lm, lm->CoinsImage, true, "CoinsImage");
  else log("error: Coin_Particles: no level manager in the scene; the HUD is not told");
  startRoutine(CountCoins(), "CountCoins");
}

engine::Routine Coin_Particles::CountCoins() {
  co_await engine::wait::seconds(kCountDelay);
  engine::Store& store = engine().store();
  // Each pickup starts its own routine. With coins at 0 s and 0.5 s, the first count records the
  // new balance just after 1 s, so the second finds nothing left and ends.
  if (store.getInt(krv::flow::kCoins) <= currentcoins) co_return;
  // Wide enough that a balance at the top of the store's range still ends the count.
  for (int64_t i = currentcoins; i <= store.getInt(krv::flow::kCoins); ++i) {
    co_await engine::wait::seconds(kCountStep);
    levelmanager* lm = levelmanager::shared(engine()).ins.get();
    if (lm) {
      if (lm->CoinsImage) lm->CoinsImage->setActive(false);
      const int n = std::snprintf(shown_, sizeof shown_, "%lld", static_cast<long long>(i));
      flow::show(lm->TotalCash, std::string_view(shown_, static_cast<size_t>(n > 0 ? n : 0)));
    }
    // Set to the whole balance, not to i, so routines waking during this count see it as covered.
    currentcoins = store.getInt(krv::flow::kCoins);
  }
}

}  // namespace game
