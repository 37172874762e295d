#pragma once
// NPCs on flat ground beside the kit's player (PlayerRig), with the registry on "NPC Manager":
// the smallest world in which an NPC walks, sees, hears and shoots. An NPC is made with the
// body the game's NPCs have (a head sphere and a body capsule, both "Flesh"), a navigation
// agent, the character damage, the NPC attack and an animation controller with "AnimState"
// and "Attack"; `setup` fills its fields before it wakes.
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "game/npc/AI.h"
#include "kit/damage/BodyPart.h"
#include "kit/damage/CharacterDamage.h"
#include "kit/npc/NpcAttack.h"
#include "kit/npc/WaypointGroup.h"
#include "tests/support/KitNpcWorld.h"

namespace krv::test {

inline std::shared_ptr<engine::AnimatorController> npcController() {
  auto c = std::make_shared<engine::AnimatorController>();
  c->parameters = {{"AnimState", engine::ParamType::Int, 0}, {"Attack", engine::ParamType::Trigger, 0}};
  engine::AnimatorLayer layer;
  layer.name = "Body";
  layer.states.push_back({"Stand", nullptr, 1, true, 1});
  c->layers.push_back(layer);
  return c;
}

/// A character with a head and a body on `parent` (or at the root), not live yet.
inline engine::GameObject* characterBody(engine::Engine& e, const std::string& name, engine::Vec3 at, float yaw) {
  engine::GameObject* go = e.createDetached(name);
  go->setTag("Enemy");
  go->transform().setPosition(at);
  go->transform().setEulerAngles({0.f, yaw, 0.f});
  engine::GameObject* head = e.createDetached("Head", &go->transform());
  head->setTag("Flesh");
  head->transform().setLocalPosition({0.f, 1.7f, 0.f});
  head->addComponent<engine::SphereCollider>()->radius = 0.16f;
  head->addComponent<kit::BodyPart>();
  engine::GameObject* body = e.createDetached("Body", &go->transform());
  body->setTag("Flesh");
  body->transform().setLocalPosition({0.f, 1.1f, 0.f});
  auto* capsule = body->addComponent<engine::CapsuleCollider>();
  capsule->center = {0.f, -0.25f, 0.f};
  capsule->radius = 0.32f;
  capsule->height = 1.6f;
  body->addComponent<kit::BodyPart>();
  return go;
}

class NpcWorld : public KitNpcWorld {
 protected:
  /// An NPC at `at` facing `yaw` degrees; `setup` runs before it wakes. Live unless `live` is false.
  game::AI* npc(const std::string& name, engine::Vec3 at, float yaw = 0.f,
                const std::function<void(game::AI&)>& setup = {}, bool live = true) {
    engine::GameObject* go = characterBody(eng(), name, at, yaw);
    auto* agent = go->addComponent<engine::NavMeshAgent>();
    agent->radius = 0.35f;
    agent->height = 1.8f;
    go->addComponent<kit::CharacterDamage>();
    go->addComponent<kit::NpcAttack>();
    go->addComponent<engine::Animator>()->setController(npcController());
    auto* ai = go->addComponent<game::AI>();
    ai->eyeHeight = 1.6f;
    if (setup) setup(*ai);
    if (live) eng().goLive(*go);
    return ai;
  }

  /// A waypoint group of points at `points`, live.
  kit::WaypointGroup* waypoints(const std::string& name, std::initializer_list<engine::Vec3> points) {
    engine::GameObject* go = eng().createDetached(name);
    for (size_t i = 0; i < points.size(); ++i) {
      engine::GameObject* p = eng().createDetached("P" + std::to_string(i + 1), &go->transform());
      p->transform().setPosition(points.begin()[i]);
    }
    auto* group = go->addComponent<kit::WaypointGroup>();
    eng().goLive(*go);
    return group;
  }

  /// A wall (static box) whose middle is at `center`.
  engine::GameObject* wall(engine::Vec3 center, engine::Vec3 size) { return solidBox(eng(), "Wall", center, size); }

  /// A reflected field of `c` as JSON (for the component's private state).
  static engine::Json field(const engine::Component& c, const char* name) {
    const engine::FieldInfo* f = c.type().findField(name);
    return f ? f->get(&c) : engine::Json();
  }
  static float number(const engine::Component& c, const char* name) { return field(c, name).get<float>(); }

  int animState(game::AI& ai) { return ai.AnimatorComponent ? ai.AnimatorComponent->getInteger("AnimState") : -1; }

  /// Steps until `cond` holds or `limit` seconds pass; true when it held.
  template <class Cond>
  bool until(Cond cond, double limit) {
    const double end = eng().time().now + limit;
    while (!cond()) {
      if (eng().time().now >= end) return false;
      frames(1);
    }
    return true;
  }

  /// The player fires one shot (the rate and the ready time allowing).
  void playerShoots() {
    rig.gun->readyTime = 0.f;
    rig.gun->Fire();
  }
};

}  // namespace krv::test
