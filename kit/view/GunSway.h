#pragma once
// The gun sway, on the weapon object: the gun in hand lags behind the view. Look deltas tilt
// the weapon object against the turn and the tilt eases back; sprinting lowers and sidesteps it
// (`localRaise`, `localSide`). The camera switches the component off in third person and, when
// it comes back, zeroes `localRaise` and `localSide`.
#include "engine/core/Component.h"

namespace kit {

class InputRecord;
class PlayerWalker;

class GunSway : public engine::Component {
  KRV_COMPONENT(GunSway)
 public:
  float swayAmount = 0.6f;   ///< degrees of tilt per look unit
  float maxSway = 4.f;       ///< degrees
  float swaySmooth = 8.f;    ///< share per second the tilt returns
  float sprintRaise = -0.08f;  ///< metres the gun drops while sprinting
  float sprintSide = 0.05f;    ///< metres it moves sideways while sprinting
  float raiseSpeed = 6.f;      ///< share per second raise and side follow
  engine::Ref<InputRecord> input;     ///< found at start when empty
  engine::Ref<PlayerWalker> walker;   ///< found at start when empty

  // ---- state ----
  engine::Vec2 swayAngles{0.f};  ///< degrees (x yaw, y pitch) of the current tilt
  float localRaise = 0.f;        ///< metres the weapon object sits above its rest position
  float localSide = 0.f;         ///< metres to the right of its rest position

 protected:
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  engine::Vec3 restPosition_{0.f};
  engine::Quat restRotation_ = engine::math::identity();
};

}  // namespace kit
