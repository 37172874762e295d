#pragma once
// The camera of a vehicle start: behind and above the car, swinging round behind it as it turns
// and drawing back a little with speed, looking just ahead of it; it comes in front of a wall
// rather than look through it. It is the main camera while the player drives, so it is also where
// others find the player (a PlayerCamera: `playerObj` is the driver, seated in the car).
//
// Placed after every frame's movement; it holds still while the game is paused.
#include <cstdint>

#include "engine/physics/LayerMatrix.h"
#include "kit/view/PlayerCamera.h"

namespace kit {

class Vehicle;

class ChaseCamera : public PlayerCamera {
  KRV_COMPONENT(ChaseCamera)
 public:
  engine::Ref<Vehicle> vehicle;   ///< the car it follows
  float distance = 7.f;           ///< metres behind the car standing still
  float distancePerSpeed = 0.05f;  ///< metres further back per m/s of the car's speed
  float height = 2.8f;            ///< metres above the car's origin
  float lookHeight = 1.2f;        ///< metres above the car's origin of the point it looks at
  float lookAhead = 3.f;          ///< metres ahead of the car of the point it looks at
  float followTime = 0.1f;        ///< seconds the position takes to catch up (smoothing)
  float turnTime = 0.35f;         ///< seconds it takes to swing round behind a turning car
  float clipRadius = 0.3f;        ///< metres kept clear of walls
  uint32_t clipMask = engine::kDefaultRaycastLayers;  ///< what it keeps out of

 protected:
  void start() override;
  void update() override {}  // not the plain first-person placement
  void lateUpdate() override;

 private:
  void place(bool snap, float dt);

  float yaw_ = 0.f;
  float yawVelocity_ = 0.f;
  engine::Vec3 position_{0.f};
  engine::Vec3 velocity_{0.f};
  engine::Vec3 lastCar_{0.f};
  bool placed_ = false;
};

}  // namespace kit
