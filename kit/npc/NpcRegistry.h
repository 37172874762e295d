#pragma once
// The NPC registry, on the level object named "NPC Manager": every living NPC of the level, the
// closest-target query the behaviour loops ask, and the group move order the player gives.
//
// Closest target, for an NPC at P with range R and faction F:
//  - the player is noticed within R when the NPC heard him, else within sneakRangeMod × R while
//    he crouches, sneakRangeMod × 0.75 × R while he lies prone, R otherwise;
//  - the candidate is the nearest other registered NPC nearer than R that F is hostile to (a
//    later one replaces it only when strictly nearer), awake (one whose object is switched off
//    is skipped);
//  - an NPC of a faction other than 1 takes the player when he is nearer than the notice range
//    and than the candidate (than R without one); a hunter always takes the player;
//  - otherwise it takes the candidate; with neither, nothing changes.
//
// Group move: every registered NPC of faction 1 without leadPlayer that follows the player or is
// on an ordered move is sent to the point (running) and stops following; the first of them
// speaks one of its move-to lines.
#include <vector>

#include "engine/core/Component.h"

namespace kit {

class Npc;

class NpcRegistry : public engine::Component {
  KRV_COMPONENT(NpcRegistry)
 public:
  /// The registered NPCs, in the order they registered. Dead ones leave it at once; a destroyed
  /// one empties its entry, which the next change of the list drops.
  std::vector<engine::Ref<Npc>> NPCs;

  /// Appends `npc` (once); it becomes the NPC's registry.
  void add(Npc& npc);
  /// Removes `npc`; nothing when it is not registered.
  void forget(Npc& npc);
  bool registered(const Npc& npc) const;

  /// The closest-target query; writes the asking NPC's target fields.
  void findClosestTarget(Npc& asking, const engine::Vec3& position, float range, int faction);
  /// The group move order to `point`.
  void moveFollowers(const engine::Vec3& point);

  /// The registry on the object named "NPC Manager", or null.
  static NpcRegistry* find(engine::Engine& engine);
};

}  // namespace kit
