/*
 * Follows a car from behind with a smoothed heading and a smoothed position, then shortens the
 * result where something blocks the view. start places the camera at once, and lateUpdate calls
 * the same place() with smoothing on every frame that has time in it. The unobstructed position_
 * is kept apart from the camera position actually used, so a wall does not disturb the smoothing.
 */
#include "kit/vehicle/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "kit/vehicle/Vehicle.h"

namespace kit {

KRV_REGISTER(ChaseCamera, PlayerCamera)

void ChaseCamera::reflect(engine::TypeBuilder<ChaseCamera>& t) {
  t.field("vehicle", &ChaseCamera::vehicle)
      .field("distance", &ChaseCamera::distance)
      .field("distancePerSpeed", &ChaseCamera::distancePerSpeed)
      .field("height", &ChaseCamera::height)
      .field("lookHeight", &ChaseCamera::lookHeight)
      .field("lookAhead", &ChaseCamera::lookAhead)
      .field("followTime", &ChaseCamera::followTime)
      .field("turnTime", &ChaseCamera::turnTime)
      .field("clipRadius", &ChaseCamera::clipRadius)
      .field("clipMask", &ChaseCamera::clipMask);
}

namespace {
namespace m = engine::math;
using engine::Vec3;
constexpr float kTeleport = 20.f;  // metres the car may move in a frame before the camera jumps with it
constexpr float kNearest = 0.5f;   // metres: the closest a wall may push the camera to its pivot
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

void ChaseCamera::start() {
  PlayerCamera::start();
  if (!vehicle) log("error: ChaseCamera on " + gameObject().path() + " has no vehicle to follow");
  place(true, 0.f);
}

void ChaseCamera::lateUpdate() {
  const float dt = static_cast<float>(engine().time().deltaTime);
  if (dt <= 0.f) return;
  place(false, dt);
}

void ChaseCamera::place(bool snap, float dt) {
  const Vehicle* car = vehicle.get();
  if (!car) return;
  const engine::Transform& at = car->transform();
  const Vec3 origin = at.position();
  // A missing first placement or a jump of over 20 m skips the smoothing, which would otherwise
  // sweep the view across the whole gap.
  snap = snap || !placed_ || m::distance(origin, lastCar_) > kTeleport;
  lastCar_ = origin;
  const float carYaw = m::eulerAngles(at.rotation()).y;
  if (snap) {
    yaw_ = carYaw;
    // Without this the old swing would carry on after the jump; velocity_ is cleared below for the
    // same reason.
    yawVelocity_ = 0.f;
  } else {
    yaw_ = m::smoothDampAngle(yaw_, carYaw, yawVelocity_, std::max(1e-3f, finiteOr(turnTime, 0.35f)), dt);
  }
  // At 20 m/s the defaults give 7 + 0.05 * 20 = 8 m. Reversing draws the camera back just as much.
  const float back = std::max(0.f, finiteOr(distance, 7.f)) + std::max(0.f, finiteOr(distancePerSpeed, 0.f)) * std::abs(car->speed);
  const Vec3 wanted = origin + m::up() * finiteOr(height, 2.8f) - (m::euler(0.f, yaw_, 0.f) * m::forward()) * back;
  if (snap) {
    position_ = wanted;
    velocity_ = Vec3(0.f);
  } else {
    position_ = m::smoothDamp(position_, wanted, velocity_, std::max(1e-3f, finiteOr(followTime, 0.1f)), dt);
  }
  placed_ = true;

  // In front of anything between the car and the camera.
  const Vec3 pivot = origin + m::up() * finiteOr(lookHeight, 1.2f);
  // The wall changes this copy and not position_, so the camera is back on its smoothed path as
  // soon as the view is free.
  Vec3 camera = position_;
  const Vec3 span = camera - pivot;
  const float length = m::magnitude(span);
  if (length > 1e-3f) {
    engine::PhysicsWorld& world = engine().service<engine::PhysicsWorld>();
    // The sweep starts at the car, so its own body has to be left out.
    const engine::QueryFilter f{clipMask, engine::QueryTriggers::Ignore, car->body.get()};
    const float r = std::max(0.01f, finiteOr(clipRadius, 0.3f));
    if (auto hit = world.sphereCast(pivot, r, span, length, f)) camera = pivot + span / length * std::max(kNearest, hit->distance);
  }
  const Vec3 look = pivot + m::normalized(Vec3(at.forward().x, 0.f, at.forward().z)) * finiteOr(lookAhead, 3.f);
  const Vec3 view = look - camera;
  // With the look point practically on the camera there is no direction to face, so the old
  // rotation stays.
  transform().setPositionAndRotation(camera, m::magnitude(view) > 1e-4f ? m::lookRotation(view) : transform().rotation());
}

}  // namespace kit
