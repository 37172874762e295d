#pragma once
// The kit's player (PlayerRig) on 80 m of flat ground with the NPC registry on "NPC Manager":
// the world the kit's NPC components are tested in. NpcWorld adds the game's NPCs to it.
#include "engine/physics/CapsuleCollider.h"
#include "kit/damage/CharacterDamage.h"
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

  /// An NPC of type `T` at `at` facing `yaw`, not yet live: a "Body" capsule of `radius` and
  /// `height` 1.1 m up and a character damage, as a level's NPCs have.
  template <class T>
  T* npcBody(const char* name, engine::Vec3 at, float yaw, float radius, float height) {
    engine::GameObject* go = eng().createDetached(name);
    go->transform().setPosition(at);
    go->transform().setEulerAngles({0.f, yaw, 0.f});
    engine::GameObject* body = eng().createDetached("Body", &go->transform());
    body->transform().setLocalPosition({0.f, 1.1f, 0.f});
    auto* capsule = body->addComponent<engine::CapsuleCollider>();
    capsule->radius = radius;
    capsule->height = height;
    go->addComponent<kit::CharacterDamage>();
    return go->addComponent<T>();
  }
};

}  // namespace krv::test
