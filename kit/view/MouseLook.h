#pragma once
// The mouse look, on the camera rig (the camera's parent): turns the rig from the input record's
// look deltas. Angles in degrees: `rotationX` yaw (+ right), `rotationY` pitch (+ up, within
// minimumY..maximumY). Recoil kicks `recoilY` (up) and `recoilX` (sideways) and recovers toward 0
// at `recoilRecoverySpeed`; the rig's rotation is
//   originalRotation × yaw(rotationX + recoilX) × pitch(rotationY + recoilY).
// The three stored rotations (`xQuaternion` yaw, `yQuaternion` pitch, `originalRotation` the
// rig's rotation at start) are what that product is built from each frame.
//
// With `thirdPerson` set the angles still follow the look deltas (the pitch within the
// third-person range), but the rig is left to the camera (it places and turns the rig, or the
// camera itself while orbiting). With `idleRotation`
// set (the camera orbits an idle player) the player's body does not turn to the view.
#include "engine/core/Component.h"

namespace kit {

class InputRecord;

class MouseLook : public engine::Component {
  KRV_COMPONENT(MouseLook)
 public:
  // ---- settings ----
  float sensitivity = 0.12f;  ///< degrees per look unit (a mouse's pixel; a stick's curved unit)
  float minimumY = -85.f;     ///< degrees, lowest pitch
  float maximumY = 85.f;      ///< degrees, highest pitch
  /// Degrees, the pitch range while `thirdPerson` (the orbit camera's own limits), so a look
  /// past the camera's limit is not stored up and undone before the view moves again.
  float thirdPersonMinimumY = -25.f;
  float thirdPersonMaximumY = 85.f;
  float recoilRecoverySpeed = 8.f;  ///< share of the recoil recovered per second
  engine::Ref<InputRecord> input;   ///< the player's input record (found at start when empty)

  // ---- state, read and written by the camera ----
  float rotationX = 0.f;  ///< horizontal angle (yaw), degrees
  float rotationY = 0.f;  ///< vertical angle (pitch, + up), degrees
  float recoilX = 0.f;    ///< horizontal recoil, degrees
  float recoilY = 0.f;    ///< vertical recoil, degrees (+ up)
  float horizontalDelta = 0.f;  ///< yaw change of this frame, degrees
  engine::Quat xQuaternion = engine::math::identity();
  engine::Quat yQuaternion = engine::math::identity();
  engine::Quat originalRotation = engine::math::identity();
  bool thirdPerson = false;   ///< the camera is in third person: the rig is the camera's
  bool idleRotation = false;  ///< the camera orbits an idle player
  float movedTime = 0.f;      ///< game time the camera last re-seated the view (mode switches)

  /// Adds a recoil kick, degrees (up, right).
  void kick(float up, float sideways);
  /// The rig rotation the angles make.
  engine::Quat viewRotation() const;

 protected:
  void start() override;
  void update() override;
};

}  // namespace kit
