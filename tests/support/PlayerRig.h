#pragma once
// The smallest whole player of the shooter kit, built in code on flat ground: the player
// object (capsule mover, input record, player, walker, iron sights, a lean object), the camera
// rig (mouse look, camera animation) with the view camera, and the weapon object with one gun.
// `Record` is the input record's type: the kit's own (tests write its fields) or the game's;
// `View` the view camera's: the kit's plain first-person one or the game's CameraControl.
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/SphereCollider.h"
#include "kit/player/InputRecord.h"
#include "kit/player/Player.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/CameraAnimation.h"
#include "kit/view/GunSway.h"
#include "kit/view/IronSights.h"
#include "kit/view/MouseLook.h"
#include "kit/view/PlayerCamera.h"
#include "kit/weapons/Weapon.h"
#include "kit/weapons/WeaponSet.h"

namespace krv::test {

struct PlayerRig {
  engine::GameObject* body = nullptr;
  engine::CharacterMover* mover = nullptr;
  kit::InputRecord* input = nullptr;
  kit::Player* player = nullptr;
  kit::PlayerWalker* walker = nullptr;
  kit::IronSights* sights = nullptr;
  kit::MouseLook* look = nullptr;
  engine::Camera* camera = nullptr;
  kit::PlayerCamera* view = nullptr;
  kit::WeaponSet* weapons = nullptr;
  kit::Weapon* gun = nullptr;        ///< the first of `guns`
  std::vector<kit::Weapon*> guns;    ///< children of the weapon object, in order
};

/// A box collider of `size` (metres) centred at `center`, live at once.
inline engine::GameObject* solidBox(engine::Engine& e, const char* name, engine::Vec3 center, engine::Vec3 size,
                                    const char* tag = "Untagged") {
  engine::GameObject* box = e.createDetached(name);
  box->setTag(tag);
  box->transform().setPosition(center);
  box->transform().setLocalScale(size);
  box->addComponent<engine::BoxCollider>();
  e.goLive(*box);
  return box;
}

/// Builds the player at `feet` on a square of ground `groundSide` metres wide (top at y = 0)
/// with `gunCount` guns; run a frame to start it.
template <class Record = kit::InputRecord, class View = kit::PlayerCamera>
PlayerRig buildPlayerRig(engine::Engine& e, engine::Vec3 feet = {0.f, 0.f, 0.f}, int gunCount = 1,
                         float groundSide = 200.f) {
  solidBox(e, "Ground", {0.f, -0.5f, 0.f}, {groundSide, 1.f, groundSide});
  PlayerRig r;
  engine::GameObject* root = e.createDetached("Player");
  root->setTag("Player");
  root->transform().setPosition(feet);

  r.body = e.createDetached("Body", &root->transform());
  r.mover = r.body->addComponent<engine::CharacterMover>();
  r.mover->radius = 0.35f;
  r.input = r.body->addComponent<Record>();
  r.player = r.body->addComponent<kit::Player>();
  r.walker = r.body->addComponent<kit::PlayerWalker>();
  r.sights = r.body->addComponent<kit::IronSights>();
  engine::GameObject* lean = e.createDetached("Lean", &r.body->transform());
  lean->transform().setLocalPosition({0.f, 1.5f, 0.f});
  lean->addComponent<engine::SphereCollider>()->radius = 0.25f;
  r.walker->leanObject = lean;

  engine::GameObject* rig = e.createDetached("Rig", &root->transform());
  r.look = rig->addComponent<kit::MouseLook>();
  rig->addComponent<kit::CameraAnimation>();
  engine::GameObject* cam = e.createDetached("Camera", &rig->transform());
  cam->setTag("MainCamera");
  r.camera = cam->addComponent<engine::Camera>();
  r.view = cam->addComponent<View>();
  r.view->playerObj = r.body;
  r.input->cam = r.camera;

  engine::GameObject* weapons = e.createDetached("Weapons", &cam->transform());
  r.weapons = weapons->addComponent<kit::WeaponSet>();
  weapons->addComponent<kit::GunSway>();
  r.player->weaponObj = weapons;
  for (int i = 0; i < gunCount; ++i) {
    engine::GameObject* gun = e.createDetached("Gun" + std::to_string(i), &weapons->transform());
    r.guns.push_back(gun->addComponent<kit::Weapon>());
  }
  r.gun = r.guns.front();
  e.goLive(*root);
  return r;
}

}  // namespace krv::test
