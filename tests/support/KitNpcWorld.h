#pragma once
// The kit's player (PlayerRig) on 80 m of flat ground with the NPC registry on "NPC Manager":
// the world the kit's NPC components are tested in. NpcWorld adds the game's NPCs to it.
#include "kit/npc/NpcRegistry.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/PlayerRig.h"

namespace krv::test {

class KitNpcWorld : public EngineFixture {
 protected:
  PlayerRig rig;
  kit::NpcRegistry* registry = nullptr;

  /// The player at `playerAt`, the registry (unless left out), one frame run.
  void world(engine::Vec3 playerAt = {0.f, 0.f, 0.f}, bool withRegistry = true) {
    rig = buildPlayerRig(eng(), playerAt, 1, 80.f);
    if (withRegistry) registry = eng().createObject("NPC Manager")->addComponent<kit::NpcRegistry>();
    frames(1);
  }
};

}  // namespace krv::test
