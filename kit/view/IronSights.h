#pragma once
// The iron sights, on the player object: aiming (the player component's `zoomed`) moves the
// current weapon from its hip position to its aim position and narrows the view camera's field
// of view; walking and running bob the gun and give the camera its bob amounts; turning sways
// the gun sideways. The camera reads the bob amounts and roll settings and writes `jumpAmt`
// (the landing dip of the gun) and, in third person, `side` and `raise`.
//
// Bob amounts scale the camera animation's unit offsets (CameraAnimation): positions in metres
// per unit (x sideways, y up), angles in degrees per unit (x yaw, y pitch, z roll).
#include "engine/core/Component.h"

namespace kit {

class InputRecord;
class Player;
class PlayerWalker;
class WeaponSet;

class IronSights : public engine::Component {
  KRV_COMPONENT(IronSights)
 public:
  // ---- aiming ----
  float defaultFov = 60.f;  ///< degrees of view from the hip
  float aimFov = 45.f;      ///< degrees of view aiming (a weapon's own aimFov wins)
  float zoomSpeed = 8.f;    ///< share of the way to the aim per second
  // ---- bob amounts for the camera (walking, running; aiming takes aimBobFactor of them) ----
  engine::Vec3 walkPositionBob{0.015f, 0.03f, 0.f};  ///< metres per unit
  engine::Vec3 runPositionBob{0.03f, 0.06f, 0.f};
  engine::Vec3 walkAngleBob{0.01f, 0.015f, 0.01f};   ///< degrees per unit
  engine::Vec3 runAngleBob{0.02f, 0.03f, 0.02f};
  float aimBobFactor = 0.3f;
  // ---- gun bob and sway, metres ----
  float gunBobSide = 0.012f;   ///< sideways swing of the gun per step while walking
  float gunBobRaise = 0.01f;   ///< up-down swing per step
  float swayAmount = 0.004f;   ///< metres of side sway per look unit
  float swaySmooth = 10.f;     ///< share per second the side sway follows the look
  // ---- roll, read by the camera ----
  float rollReturnSpeed = 4.f;       ///< per second, the camera's return to level
  float swimRollReturnSpeed = 2.f;
  float walkStrafeRoll = 1.2f;       ///< degrees of roll at full strafe
  float sprintStrafeRoll = 2.5f;
  // Look roll: degrees per look unit of side sway, / 100 (the camera multiplies by 100). A look
  // unit is a mouse's pixel or a touch's: a quick mouse turn is some 20 a frame, so 0.001 rolls
  // the view about 2 degrees there (and a stick's full turn, 1 a frame, a tenth of one).
  float lookRoll = 0.001f;
  float swimLookRoll = 0.002f;
  float bulletTimeLookRoll = 0.0005f;

  // ---- state ----
  engine::Vec3 cameraPositionBob{0.f};  ///< this frame's camera position bob amounts
  engine::Vec3 cameraAngleBob{0.f};     ///< this frame's camera angle bob amounts
  float zoomAmount = 0.f;  ///< 0 at the hip .. 1 aimed
  float sideSway = 0.f;    ///< smoothed horizontal look, look units (+ right)
  float side = 0.f;        ///< gun bob sideways this frame, metres
  float raise = 0.f;       ///< gun bob upwards this frame, metres
  float jumpAmt = 0.f;     ///< gun dip from landing, metres (negative: down; written by the camera)

 protected:
  void start() override;
  void update() override;

 private:
  engine::Ref<InputRecord> input_;
  engine::Ref<Player> player_;
  engine::Ref<PlayerWalker> walker_;
  engine::Ref<WeaponSet> weapons_;
};

}  // namespace kit
