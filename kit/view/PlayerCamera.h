#pragma once
// The player camera as the kit sees it: the component on the main camera (whose parent is the
// camera rig with the mouse look and the camera animation) that the kit's components read and
// write. The game's camera derives from it and overrides update(), which replaces the plain
// placement below. On its own it is a plain first-person camera: the rig sits at the player's
// eye (the walker's `eyeHeight`, eased over its `cameraDampSpeed`, shifted sideways by the lean,
// bobbed by the camera animation times the iron sights' amounts) and the mouse look turns it.
//
// Other components find the player through it: PlayerCamera::main(engine)->playerObj.
//
// Read by the kit: thirdPersonActive, rotating, tpPressTime, lerpSpeedAmt, currentDistance,
// zoomDistance, gun, playerObj. Written by the kit: constantLooking, movingTime, playerModel.
#include "engine/core/Component.h"

namespace kit {

class CameraAnimation;
class IronSights;
class MouseLook;
class Player;
class PlayerModel;
class PlayerWalker;

class PlayerCamera : public engine::Component {
  KRV_COMPONENT(PlayerCamera)
 public:
  // ---- set by the scene ----
  engine::Ref<engine::GameObject> gun;        ///< the first-person gun holder; the weapon set takes it as its weapon object when the player names none
  engine::Ref<engine::GameObject> playerObj;  ///< the player object (player, walker, input record, body capsule)
  engine::Ref<engine::GameObject> weaponObj;  ///< the weapon object (set at start from the player component)

  // ---- state shared with the kit ----
  bool thirdPersonActive = false;  ///< third person now
  bool rotating = false;           ///< the camera control is held: free orbit
  float tpPressTime = 0.f;         ///< game time the camera control last went down
  float lerpSpeedAmt = 0.f;        ///< seconds, the current follow smoothing time
  float currentDistance = 0.f;     ///< metres, the smoothed line-of-sight correction (0 or less)
  float zoomDistance = 0.f;        ///< metres, the wanted third-person distance
  bool constantLooking = false;    ///< written by the player model: no idle orbit
  float movingTime = 0.f;          ///< game time the player was last teleported
  engine::Ref<PlayerModel> playerModel;  ///< registered by the player model when it starts

  /// The PlayerCamera on the main camera, or null.
  static PlayerCamera* main(engine::Engine& engine);

  Player* player() const;
  PlayerWalker* walker() const;
  MouseLook* mouseLook() const;  ///< on the camera rig (this object's parent)

 protected:
  void start() override;
  /// The plain first-person placement; the game's camera overrides it.
  void update() override;

 private:
  engine::Ref<CameraAnimation> animation_;
  engine::Ref<IronSights> sights_;
  float eye_ = 0.f;
  float eyeVelocity_ = 0.f;
  bool placed_ = false;
};

}  // namespace kit
