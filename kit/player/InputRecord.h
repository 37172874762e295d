#pragma once
// The per-frame input record of the player object: one flat set of this frame's controls that
// every kit component of the player reads instead of the controls themselves. The kit never
// fills it; the game's input component (on the same object) derives from it and writes it
// before the kit's components run. Kit components find it on the player object with
// getComponent<kit::InputRecord>().
//
// Booleans are false and numbers 0 until first written, except `deadzone`. "Press" fields are
// true only in the frame the control went down; "Hold" fields in every frame it is down.
//
// Who reads what:
//   PlayerWalker  moveX moveY jumpHold jumpPress crouchHold proneHold sprintHold leanLeftHold
//                 leanRightHold zoomHold fireHold deadzone
//   Weapon        fireHold reloadPress fireModePress meleePress flashlightPress grenadeHold
//                 xboxDpadUpPress
//   WeaponSet     dropPress holsterPress grenadeHold mouseWheel selectNextPress selectPrevPress
//                 selectGrenPress selectWeap1Press..selectWeap9Press toggleCameraHold
//                 xboxDpadLeftPress xboxDpadDownPress
//   MouseLook, GunSway  lookX lookY
//   Player        pausePress menuPress bulletTimePress useHold zoomHold
//   PlayerModel   crouchHold jumpHold deadzone
//   Vehicle       moveX moveY rightTrigger leftTrigger jumpHold
#include "engine/camera/Camera.h"
#include "engine/core/Component.h"

namespace kit {

class InputRecord : public engine::Component {
  KRV_COMPONENT(InputRecord)
 public:
  // Field order is the record's own; reflection lists them in this order.
  bool fireHold = false;
  bool firePress = false;
  bool reloadPress = false;
  bool fireModePress = false;
  bool jumpHold = false;
  bool jumpPress = false;
  bool crouchHold = false;
  bool proneHold = false;
  bool sprintHold = false;
  bool zoomHold = false;
  bool zoomPress = false;
  bool leanLeftHold = false;
  bool leanRightHold = false;
  bool useHold = false;
  bool usePress = false;
  bool usePressUp = false;
  bool toggleCameraHold = false;
  bool toggleCameraDown = false;
  bool grenadeHold = false;
  bool deadzonePress = false;
  bool meleePress = false;
  bool flashlightPress = false;
  bool holsterPress = false;
  bool dropPress = false;
  bool bulletTimePress = false;
  bool moveHold = false;   ///< never set; part of the record
  bool movePress = false;  ///< never set; part of the record
  bool throwHold = false;  ///< never set; part of the record
  bool helpPress = false;
  bool menuPress = false;
  bool pausePress = false;
  bool selectNextPress = false;
  bool selectPrevPress = false;
  bool selectGrenPress = false;
  bool selectWeap1Press = false;
  bool selectWeap2Press = false;
  bool selectWeap3Press = false;
  bool selectWeap4Press = false;
  bool selectWeap5Press = false;
  bool selectWeap6Press = false;
  bool selectWeap7Press = false;
  bool selectWeap8Press = false;
  bool selectWeap9Press = false;
  bool selectWeap0Press = false;
  float mouseWheel = 0;  ///< scroll-wheel axis this frame (notches, + away from the player)
  bool leftHold = false;
  bool rightHold = false;
  bool forwardHold = false;
  bool backHold = false;
  float moveXButton = 0;  ///< digital strafe: -1, 0 or +1
  float moveYButton = 0;  ///< digital forward: -1, 0 or +1
  float deadzone = 0.2f;  ///< radial dead zone of both sticks, 0..1 of full deflection
  float moveX = 0;        ///< final strafe, -1..1 (+ right)
  float moveY = 0;        ///< final forward, -1..1 (+ forward)
  float lookX = 0;        ///< look delta this frame, look units (+ right); not clamped
  float lookY = 0;        ///< look delta this frame, look units (+ up); not clamped
  bool xboxDpadLeftHold = false;
  bool xboxDpadRightHold = false;
  bool xboxDpadUpHold = false;
  bool xboxDpadDownHold = false;
  bool xboxDpadLeftPress = false;
  bool xboxDpadRightPress = false;
  bool xboxDpadUpPress = false;
  bool xboxDpadDownPress = false;
  engine::Ref<engine::Camera> cam;  ///< the camera whose view centre aims (auto-fire, the weapon's rays)
  // ---- for a vehicle, after the record's own fields ----
  float rightTrigger = 0;  ///< gamepad right trigger travel, 0..1 (a car's accelerator)
  float leftTrigger = 0;   ///< gamepad left trigger travel, 0..1 (a car's brake)
};

}  // namespace kit
