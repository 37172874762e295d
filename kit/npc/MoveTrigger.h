#pragma once
// A move trigger: a volume (the BoxCollider on its object) that, while the player stands inside
// it, sends its NPC to a point, once. When the player is inside and the NPC is enabled and not
// already being led, the NPC gets GoToPosition(the point, `runToPoint`) and `followed`; once the
// NPC is within its pickNextDestDist of the point it turns to face the player
// (RotateTowards(player, 10, 2, false), with cancelRotate cleared first so the turn runs), is no
// longer `followed`, and the trigger switches itself off.
//
// "Inside" is the player object's position within the box (its centre and size, in the
// trigger's own space); the trigger looks every frame, so standing in it is enough.
#include "engine/core/Component.h"

namespace kit {

class Npc;

class MoveTrigger : public engine::Component {
  KRV_COMPONENT(MoveTrigger)
 public:
  engine::Ref<Npc> npc;
  engine::Ref<engine::Transform> movePoint;  ///< where the NPC goes
  bool runToPoint = true;
  // ---- state ----
  bool leading = false;  ///< the NPC is on its way

  /// The player object's position lies inside the trigger's box.
  bool playerInside() const;

 protected:
  void update() override;

 private:
  engine::GameObject* player() const;
};

}  // namespace kit
