/*
 * Turns the walker's step phase, movement flags and landings into two offset vectors, rewritten on
 * each running frame. An eased swing amplitude and an eased landing dip carry over between frames,
 * so starts, stops and landings blend instead of jumping.
 */
#include "kit/view/CameraAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "kit/player/PlayerWalker.h"
#include "kit/view/PlayerCamera.h"

namespace kit {

KRV_REGISTER(CameraAnimation, engine::Component)

void CameraAnimation::reflect(engine::TypeBuilder<CameraAnimation>& t) {
  t.field("walker", &CameraAnimation::walker)
      .field("landDip", &CameraAnimation::landDip)
      .field("landRecover", &CameraAnimation::landRecover)
      .field("settleSpeed", &CameraAnimation::settleSpeed)
      .field("positionOffset", &CameraAnimation::positionOffset)
      .field("angleOffset", &CameraAnimation::angleOffset);
}

namespace {
constexpr float kMaxDip = 4.f;  // units
}  // namespace

void CameraAnimation::start() {
  // A walker already set is kept; otherwise a camera on this object or below it is preferred to
  // the main one.
  if (walker) return;
  PlayerCamera* cam = gameObject().getComponentInChildren<PlayerCamera>();
  if (!cam) cam = PlayerCamera::main(engine());
  if (cam) walker = cam->walker();
}

void CameraAnimation::update() {
  const float dt = static_cast<float>(engine().time().deltaTime);
  // With no time passed the offsets hold, and wasGrounded_ stays as it was, so a landing is still
  // noticed on the next running frame.
  if (dt <= 0.f || !walker) return;
  const PlayerWalker& w = *walker;
  amplitude_ = engine::math::lerp(amplitude_, w.moving ? (w.sprinting ? 1.6f : 1.f) : 0.f, settleSpeed * dt);
  // Only the change from air to ground starts a dip, and it replaces one still fading. With
  // landDip 1 a 2 m fall gives 2 units and a 10 m fall is capped at 4.
  if (w.grounded && !wasGrounded_) dip_ = std::min(kMaxDip, w.landingFallDistance * std::max(0.f, landDip));
  wasGrounded_ = w.grounded;
  dip_ = engine::math::lerp(dip_, 0.f, landRecover * dt);
  // Sideways once per two steps, up and down once per step; a landing sinks the view.
  const float side = std::sin(w.stepPhase) * amplitude_;
  const float bounce = std::sin(2.f * w.stepPhase) * amplitude_;
  positionOffset = engine::Vec3(side, bounce - dip_, 0.f);
  angleOffset = engine::Vec3(side, bounce - dip_, side);
}

}  // namespace kit
