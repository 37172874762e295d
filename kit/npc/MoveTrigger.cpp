/*
 * Runs an errand in two phases from `update`: wait for the player to enter the box, then watch for
 * the NPC's arrival. `leading` picks the phase, and `followed` on the NPC keeps another trigger
 * from claiming it meanwhile.
 */
#include "kit/npc/MoveTrigger.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "kit/npc/Npc.h"
#include "kit/view/PlayerCamera.h"

namespace kit {

KRV_REGISTER(MoveTrigger, engine::Component)

void MoveTrigger::reflect(engine::TypeBuilder<MoveTrigger>& t) {
  t.field("npc", &MoveTrigger::npc)
      .field("movePoint", &MoveTrigger::movePoint)
      .field("runToPoint", &MoveTrigger::runToPoint)
      .field("leading", &MoveTrigger::leading);
}

engine::GameObject* MoveTrigger::player() const {
  const PlayerCamera* cam = PlayerCamera::main(engine());
  return cam ? cam->playerObj.get() : nullptr;
}

bool MoveTrigger::playerInside() const {
  const engine::GameObject* p = player();
  const auto* box = getComponent<engine::BoxCollider>();
  if (!p || !box || !p->activeInHierarchy()) return false;
  // Working in the trigger's own space lets the box be rotated or scaled. A size of 4 accepts
  // offsets from -2 to 2, faces included.
  const engine::Vec3 local = transform().inverseTransformPoint(p->transform().position()) - box->center;
  const engine::Vec3 half = box->size * 0.5f;
  return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

void MoveTrigger::update() {
  Npc* n = npc.get();
  if (!n || !movePoint) return;
  const engine::Vec3 point = movePoint->position();
  if (!leading) {
    if (!n->isActiveAndEnabled() || n->followed || !playerInside()) return;
    n->GoToPosition(point, runToPoint);
    n->followed = true;
    leading = true;
    return;
  }
  // An NPC disabled on the way, as `died` does, leaves the trigger waiting in the leading phase.
  if (!n->isActiveAndEnabled()) return;
  if (engine::math::distance(n->transform().position(), point) >= n->pickNextDestDist) return;
  n->cancelRotate = false;
  if (const engine::GameObject* p = player()) n->RotateTowards(p->transform().position(), 10.f, 2.f, false);
  n->followed = false;
  leading = false;
  // Both flags are already cleared, so enabling the trigger again arms it for another run.
  setEnabled(false);
}

}  // namespace kit
