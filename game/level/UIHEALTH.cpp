/*
 * Finds the player once at start, then copies its hit points into the image's fill each frame; if
 * either the player or the image is absent, update() changes nothing.
 */
#include "game/level/UIHEALTH.h"

#include "game/flow/FlowSupport.h"

namespace game {

KRV_REGISTER(UIHEALTH, engine::Component)

void UIHEALTH::reflect(engine::TypeBuilder<UIHEALTH>& t) { t.field("healthimage", &UIHEALTH::healthimage); }

void UIHEALTH::start() {
  player_ = getComponent<kit::Player>();
  if (!player_) log("error: UIHEALTH on " + gameObject().path() + " needs the kit's Player on the same object");
  if (!healthimage) flow::missing(*this, "healthimage");
}

void UIHEALTH::update() {
  if (player_ && healthimage) healthimage->setFillAmount(player_->hitPoints / kFullBar);
}

}  // namespace game
