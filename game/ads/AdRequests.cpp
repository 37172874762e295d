/*
 * Tests the manager reference first, then the device's connection state.
 */
#include "game/ads/AdRequests.h"

namespace game {

bool mayShowAds(const engine::Ref<AdsManagerApplovin>& mediation, engine::Engine& engine) {
  return mediation && engine.device().online();
}

}  // namespace game
