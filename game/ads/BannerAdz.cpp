#include "game/ads/BannerAdz.h"

namespace game {

KRV_REGISTER(BannerAdz, AdPlacement)
void BannerAdz::reflect(engine::TypeBuilder<BannerAdz>&) {}

void BannerAdz::onEnable() {
  if (mayShow()) mediation->ShowBannerLovin();
}

// Hiding asks for no connection: an ad must not stay on screen because the device went offline.
void BannerAdz::onDisable() {
  if (mediation) mediation->HideBannerLovin();
}

}  // namespace game
