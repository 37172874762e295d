/*
 * Looks up the ads manager once on awake and passes that reference to mayShowAds() whenever
 * mayShow() is asked.
 */
#include "game/ads/AdPlacement.h"

#include "game/ads/AdRequests.h"

namespace game {

KRV_REGISTER(AdPlacement, engine::Component)
void AdPlacement::reflect(engine::TypeBuilder<AdPlacement>&) {}

void AdPlacement::awake() { mediation = engine().findObjectOfType<AdsManagerApplovin>(); }

bool AdPlacement::mayShow() const { return mayShowAds(mediation, engine()); }

}  // namespace game
