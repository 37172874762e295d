#pragma once
// The player character model, on the player object: the body seen in third person. It follows
// the walker's stance (its model squats crouched and lies flat prone), turns with the view and
// aims its arms (`aimPivot`) up and down with the view's pitch,
// shows in third person and hides in first person, registers itself with the view camera when
// it starts and writes the camera's `constantLooking` (set: the camera does not orbit an idle
// player). The camera writes `switchTime` when it switches between first and third person.
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Animator;
}  // namespace engine

namespace kit {

class PlayerCamera;
class PlayerWalker;

class PlayerModel : public engine::Component {
  KRV_COMPONENT(PlayerModel)
 public:
  engine::Ref<engine::GameObject> model;  ///< the body's visible parts (a child of the player object)
  /// Turned up and down with the view's pitch (the arms and the weapon socket), optional.
  engine::Ref<engine::GameObject> aimPivot;
  /// A bone of an animated body (its path under `model`, e.g. "Character/Hips/Spine/Chest")
  /// that becomes `aimPivot` when none is set: it is made when the skeleton is, after the scene's
  /// references are resolved. Its pitch goes on top of the clip's pose.
  std::string aimBone;
  float maxAimPitch = 60.f;  ///< degrees the arms aim up or down at most
  bool constantLooking = false;  ///< the body always faces the view; handed to the camera every frame
  float stanceSpeed = 8.f;       ///< share per second the body follows a stance change
  float shootHold = 0.4f;  ///< seconds after a shot the body keeps its shooting pose

  // ---- state ----
  float switchTime = 0.f;  ///< game time of the last first/third person switch (written by the camera)
  bool shown = false;      ///< the body is drawn (third person)

 protected:
  void start() override;
  void update() override;
  void lateUpdate() override;

 private:
  engine::Ref<PlayerWalker> walker_;
  engine::Ref<PlayerCamera> camera_;
  engine::Ref<engine::Animator> animator_;
  void animate();
  float lastShot_ = -1e6f;
  bool reloading_ = false;
  engine::Vec3 modelScale_{1.f};
  engine::Vec3 modelPosition_{0.f};
  float squat_ = 1.f;  // height share of the body drawn
};

}  // namespace kit
