#include "game/ads/AdPlacement.h"

namespace game {

KRV_REGISTER(AdPlacement, engine::Component)
void AdPlacement::reflect(engine::TypeBuilder<AdPlacement>&) {}

void AdPlacement::awake() { mediation = engine().findObjectOfType<AdsManagerApplovin>(); }

bool AdPlacement::mayShow() const { return mediation && engine().device().online(); }

}  // namespace game
