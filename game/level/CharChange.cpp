/*
 * Runs a level's handover in a single trigger callback. The entering collider is filtered first,
 * then this point disables its own trigger, and only then are objects switched and the companion
 * and music started through the shared levelmanager instance. Without that instance the error is
 * logged and the object switching still completes.
 */
#include "game/level/CharChange.h"

#include "engine/physics/BoxCollider.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/levelmanager.h"
#include "kit/minimap/MiniMapMarker.h"
#include "kit/vehicle/Vehicle.h"

namespace game {

KRV_REGISTER(CharChange, engine::Component)

void CharChange::reflect(engine::TypeBuilder<CharChange>& t) {
  t.field("objOff", &CharChange::objOff)
      .field("objOff1", &CharChange::objOff1)
      .field("objOff2", &CharChange::objOff2)
      .field("objON", &CharChange::objON)
      .field("objON1", &CharChange::objON1)
      .field("objON2", &CharChange::objON2)
      .field("particle", &CharChange::particle)
      .field("arrow1", &CharChange::arrow1)
      .field("arrow2", &CharChange::arrow2);
}

void CharChange::onTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().compareTag("Player")) {
    // A driving player reaches the point in his car (the car's body comes first): he gets out here.
    kit::Vehicle* car = kit::Vehicle::of(other);
    // A parked car or any other collider leaves here with the trigger still enabled, so the point
    // keeps waiting for the player.
    if (!car || !car->driven()) return;
    car->getOut();
  }
  // The trigger goes first, so nothing below can make it fire again.
  if (auto* box = getComponent<engine::BoxCollider>()) box->setEnabled(false);
  else log("error: CharChange on " + gameObject().path() + " has no BoxCollider to switch off");
  if (auto* marker = getComponent<kit::MiniMapMarker>()) marker->setEnabled(false);
  flow::setActive(*this, objOff, false, "objOff");
  flow::setActive(*this, objOff1, false, "objOff1");
  flow::setActive(*this, objOff2, false, "objOff2");
  // levelmanager has already put the companion on her start point and chosen the music clip, so
  // activating and playing is enough.
  if (levelmanager* lm = levelmanager::shared(engine()).ins.get()) {
    flow::setActive(*lm, lm->mygirl, true, "mygirl");
    if (lm->backgroundsound) lm->backgroundsound->play();
    else flow::missing(*lm, "backgroundsound");
  } else {
    log("error: CharChange: no level manager in the scene; no companion, no music");
  }
  // These come after the objOff group, so an object set in both groups ends up on.
  flow::setActive(*this, objON, true, "objON");
  flow::setActive(*this, objON1, true, "objON1");
  flow::setActive(*this, particle, false, "particle");
  flow::setActive(*this, arrow1, false, "arrow1");
  flow::setActive(*this, arrow2, true, "arrow2");
  flow::setActive(*this, objON2, true, "objON2");
}

}  // namespace game
