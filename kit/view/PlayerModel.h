#pragma once
// The player character model, on the player object: the body seen in third person. It follows
// the walker's stance (its model squats crouched and lies flat prone) and turns with the view,
// shows in third person and hides in first person, registers itself with the view camera when
// it starts and writes the camera's `constantLooking` (set: the camera does not orbit an idle
// player). The camera writes `switchTime` when it switches between first and third person.
#include "engine/core/Component.h"

namespace engine {
class Animator;
class MeshRenderer;
}  // namespace engine

namespace kit {

class PlayerCamera;
class PlayerWalker;

class PlayerModel : public engine::Component {
  KRV_COMPONENT(PlayerModel)
 public:
  engine::Ref<engine::GameObject> model;  ///< the body's visible parts (a child of the player object)
  bool constantLooking = false;  ///< the body always faces the view; handed to the camera every frame
  float stanceSpeed = 8.f;       ///< share per second the body follows a stance change
  /// The gun in the body's hand (a renderer the model's skeleton holds in its WeaponSocket);
  /// takes the model of the current weapon's view-model gun (its child "Gun"). May stay empty.
  engine::Ref<engine::MeshRenderer> heldGun;
  float shootHold = 0.4f;  ///< seconds after a shot the body keeps its shooting pose

  // ---- state ----
  float switchTime = 0.f;  ///< game time of the last first/third person switch (written by the camera)
  bool shown = false;      ///< the body is drawn (third person)

 protected:
  void start() override;
  void update() override;

 private:
  engine::Ref<PlayerWalker> walker_;
  engine::Ref<PlayerCamera> camera_;
  engine::Ref<engine::Animator> animator_;
  void animate();
  const void* heldFrom_ = nullptr;  // the weapon whose gun `heldGun` shows
  float lastShot_ = -1e6f;
  bool reloading_ = false;
  engine::Vec3 modelScale_{1.f};
  engine::Vec3 modelPosition_{0.f};
  float squat_ = 1.f;  // height share of the body drawn
};

}  // namespace kit
