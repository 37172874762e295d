#pragma once
// The character change point of a level: the first time the player reaches it, one set of
// level objects goes off and another comes on (the vehicle start hands over to the on-foot
// set), the companion comes in, the level music starts and the guidance arrows swap. The
// object also carries the trigger's BoxCollider and a mini-map marker.
//
// The player reaches it on foot (a collider tagged "Player") or driving: the body of a car he
// drives enters first, the car stops and lets him out beside it (kit::Vehicle::getOut), then the
// switches run as for a player on foot. Anything else passes through.
#include "engine/core/Engine.h"

namespace game {

class CharChange : public engine::Component {
  KRV_COMPONENT(CharChange)
 public:
  engine::Ref<engine::GameObject> objOff, objOff1, objOff2;  ///< switched off
  engine::Ref<engine::GameObject> objON, objON1, objON2;     ///< switched on
  engine::Ref<engine::GameObject> particle;                  ///< the point's marker effect; off
  engine::Ref<engine::GameObject> arrow1;                    ///< arrow towards this point; off
  engine::Ref<engine::GameObject> arrow2;                    ///< arrow towards the next goal; on

 protected:
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
