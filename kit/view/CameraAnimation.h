#pragma once
// The camera animation, on the camera rig: unit offsets of the view from walking, running and
// landing, which the camera scales by the iron sights' bob amounts. Walking swings the position
// sideways once per two steps and up and down once per step (the walker's `stepPhase`); a
// landing dips the view by the fall's share of `landDip`. The offsets ease to 0 standing still.
#include "engine/core/Component.h"

namespace kit {

class PlayerWalker;

class CameraAnimation : public engine::Component {
  KRV_COMPONENT(CameraAnimation)
 public:
  engine::Ref<PlayerWalker> walker;  ///< found at start when empty
  float landDip = 1.f;       ///< units of dip per metre fallen, at most 4
  float landRecover = 6.f;   ///< share per second the dip recovers
  float settleSpeed = 6.f;   ///< share per second the swing fades standing still

  // ---- state, read by the camera ----
  engine::Vec3 positionOffset{0.f};  ///< unit offsets: x sideways, y up
  engine::Vec3 angleOffset{0.f};     ///< unit offsets: x yaw, y pitch, z roll

 protected:
  void start() override;
  void update() override;

 private:
  float dip_ = 0.f;
  float amplitude_ = 0.f;
  bool wasGrounded_ = true;
};

}  // namespace kit
