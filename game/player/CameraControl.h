#pragma once
// The player camera, on the gameplay scene's main camera. Its parent is the camera rig, which
// carries the kit's mouse look and camera animation. In first person the rig and the camera
// sit at the player's eye and the mouse look turns the rig; in third person this component
// places and turns the rig (or, while the view orbits the body, the camera itself) behind the
// player's body at a smoothed distance and shoulder offset, keeping a clear line of sight.
//
// Other components find the player through it: the main camera's CameraControl (a
// kit::PlayerCamera) holds `playerObj` and `weaponObj`.
//
// Per frame, only while the game runs (time scale, frame time, smoothed frame time and the
// game clock all above 0): the current weapon; "Toggle Camera" (a press enters third person,
// a tap in third person glides back to first person, a hold over 0.2 s orbits); the scoped
// weapon rule; the camera animation's angle reset; the follow target and its smoothing; eye
// height; the stance offset; the base position; then the first- or third-person update. The
// landing dip runs every frame, also while paused.
//
// Angles are degrees, distances metres, times game time in seconds. Positive `vertical` looks
// up (the engine's positive pitch looks down).
#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/physics/LayerMatrix.h"
#include "kit/view/PlayerCamera.h"

namespace kit {
class GunSway;
class Weapon;
class WeaponSet;
class WorldRecenter;
}  // namespace kit

namespace game {

class InputControl;

class CameraControl : public kit::PlayerCamera {
  KRV_COMPONENT(CameraControl)
 public:
  // The kit's PlayerCamera holds, in this order among the fields below: gun, playerObj,
  // weaponObj (first), thirdPersonActive (after allowFirstPerson), lerpSpeedAmt (after
  // camSmoothSpeed), movingTime, tpPressTime, rotating, zoomDistance, currentDistance,
  // constantLooking and the player model reference.
  engine::Vec3 CameraAnglesAnim{0.f};  ///< degrees, driven by the camera's own animation
  engine::Quat tempCamAngles = engine::math::identity();  ///< last first-person local rotation
  float deltaAmt = 0.f;         ///< clamp01(frame time) × 75
  float returnSpeedAmt = 4.f;   ///< per second, first-person roll and bob return to rest
  bool landState = false;       ///< set once per grounded stretch
  float landStartTime = 0.f;    ///< game time the current landing dip began
  float landTime = 0.35f;       ///< seconds, length of the landing dip
  float landAmt = 1.f;          ///< dip speed per second
  float landValue = 0.f;        ///< current dip (negative while sinking)
  float gunDown = 0.f;          ///< the dip handed to the iron sights
  bool allowThirdPerson = true;  ///< "Toggle Camera" may enter third person
  bool allowFirstPerson = true;  ///< "Toggle Camera" may leave third person
  engine::Vec3 dampVel{0.f};     ///< velocity of the follow smoothing
  float camSmoothSpeed = 0.075f;  ///< seconds, follow smoothing time in the normal case
  engine::Vec3 targetPos{1.f};   ///< follow target this frame
  engine::Vec3 targetPos2{0.f};  ///< third-person pivot
  engine::Vec3 camPos{0.f};      ///< base camera position this frame
  engine::Vec3 tempLerpPos{1.f};  ///< smoothed follow position
  float rollAmt = 0.f;           ///< first-person strafe roll factor this frame
  float lookRollAmt = 0.f;       ///< first-person look roll factor this frame
  engine::Vec2 offset{0.f};      ///< third-person shoulder offset: x sideways (+ puts the camera left), y height
  engine::Vec2 offsetAmt{0.f};   ///< current, smoothed shoulder offset
  float minZoom = 1.45f;         ///< nearest third-person distance (aiming)
  float maxZoom = 10.f;          ///< farthest third-person distance
  float vertical = 0.f;          ///< third-person pitch (+ up)
  float horizontal = 0.f;        ///< third-person yaw
  float verticalMin = -25.f;
  float verticalMax = 85.f;
  bool angleState = false;       ///< third person: the rig (not the camera) carries the view rotation
  bool tpState = false;          ///< third-person set-up done
  bool tpPressState = true;      ///< the current "Toggle Camera" press has been consumed
  bool idleRotating = false;     ///< orbiting without player movement
  bool rotated = false;          ///< orbited while the player moved
  float previousZoomDist = 0.f;  ///< distance to restore after aiming
  bool zoomState = false;        ///< aiming has shortened the distance
  float sphereSizeTpCol = 0.3f;  ///< radius of the line-of-sight sphere
  float rayTestPadding = -0.5f;  ///< added to the line-of-sight correction
  float smoothedDistance = 0.f;  ///< smoothed third-person distance
  float targetDistance = 0.f;    ///< line-of-sight correction this frame (0 or less)
  engine::Vec3 direction{0.f};   ///< third-person offset direction (not unit)
  engine::Quat camRotation = engine::math::identity();  ///< smoothed third-person view rotation
  bool tpSwitching = false;      ///< gliding from third to first person
  bool tpScopeState = false;     ///< first person forced by a scoped weapon
  float fpZoomHeadHeight = 1.27f;    ///< shoulder height the glide to first person eases to
  float tpModeSwitchZoomDist = 0.65f;  ///< distance at which a mode switch starts or ends
  float distanceVelocity = 0.f;  ///< velocity of the currentDistance smoothing
  float dampVelocity = 0.f;      ///< velocity of the eye-height smoothing
  float dampOrg = 0.f;           ///< smoothed eye height above the player's position
  float stancePos = 0.f;         ///< third-person stance height offset
  float stancePosAmt = 0.f;      ///< its smoothed value
  bool viewUnderwater = false;   ///< selects the swimming roll values; nothing here sets it
  uint32_t clipMask = engine::kDefaultRaycastLayers;  ///< layers that block the third-person line of sight

  /// The remainder of `angle` by 360 (sign kept, so -360..360), clamped to min..max.
  static float ClampAngle(float angle, float min, float max);
  /// How much nearer than `zoomDistance` the camera must be along `direction` from `target` for
  /// a clear view (0 or negative): a sphere cast on `clipMask`, ignoring "Usable" and "NoHitMark".
  float AdjustLineOfSight(const engine::Vec3& target, const engine::Vec3& direction);

 protected:
  void start() override;
  void update() override;

 private:
  bool ready() const;
  bool aiming() const;
  void toggleCamera(float now, float dt);
  void scopedWeapon(float now);
  void followPlayer(float now, float dt, float smoothDt, float timeScale);
  void firstPerson(float now, float dt, float timeScale);
  void thirdPerson(float now, float dt, float smoothDt, float timeScale);
  void glideToFirstPerson(float now, float dt, float smoothDt);
  void lineOfSightAndZoom(float now, float dt, float smoothDt);
  bool orbits(float now) const;
  void landingDip(float now, float dt);

  engine::Transform* self_ = nullptr;
  engine::Ref<kit::Player> player_;
  engine::Ref<kit::MouseLook> mouseLook_;
  engine::Ref<kit::GunSway> gunSway_;
  engine::Ref<kit::PlayerWalker> walker_;
  engine::Ref<kit::IronSights> ironSights_;
  engine::Ref<kit::CameraAnimation> camAnim_;
  engine::Ref<kit::WeaponSet> weapons_;
  engine::Ref<InputControl> input_;
  engine::Ref<kit::WorldRecenter> recenter_;
  engine::Ref<engine::Animator> animator_;
  engine::Ref<kit::Weapon> weapon_;  // the weapon set's current weapon, taken every frame
  engine::Transform* playerT_ = nullptr;
  engine::Transform* mainCamT_ = nullptr;
  engine::Vec3 playerPos_{0.f}, playerRight_{1.f, 0.f, 0.f}, playerUp_{0.f, 1.f, 0.f};  // this frame's
};

}  // namespace game
