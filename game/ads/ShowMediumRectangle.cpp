#include "game/ads/ShowMediumRectangle.h"

namespace game {

KRV_REGISTER(ShowMediumRectangle, AdPlacement)
void ShowMediumRectangle::reflect(engine::TypeBuilder<ShowMediumRectangle>&) {}

void ShowMediumRectangle::onEnable() {
  if (mayShow()) mediation->ShowMRecAdsLovin();
}

// Hiding asks for no connection: an ad must not stay on screen because the device went offline.
void ShowMediumRectangle::onDisable() {
  if (mediation) mediation->HideMRecAdsLovin();
}

}  // namespace game
