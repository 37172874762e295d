#pragma once
// An object that walks the navigation mesh: give it a destination and the navigation phase
// (the first engine system of the frame) plans the path, steers it round other agents and
// moves its transform, with the height taken from the mesh.
//
// Paths are planned by the engine, never inside setDestination: a destination set in a frame
// has hasPath() == false and pathPending() == true until that frame's navigation phase has run
// (a long path may take a few frames more). Setting the same destination again keeps the path.
//
// The agent is put on the mesh the first time it needs to be (the navigation phase, or a call
// to isOnNavMesh, setDestination or warp): within two agent radii sideways and half the agent
// height plus the climb up or down of its foot (the position minus baseOffset). Far away or
// up in the air it stays off the mesh, does not move and refuses destinations, until it is
// warped or moved near the mesh. Moving the transform by hand puts the agent where it was moved.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class Navigation;

class NavMeshAgent : public Component {
  KRV_COMPONENT(NavMeshAgent)
 public:
  ~NavMeshAgent() override;

  float speed = 3.5f;            ///< metres per second of game time, along the path
  float acceleration = 8.f;      ///< metres per second², both speeding up and braking
  float angularSpeed = 120.f;    ///< degrees per second: how fast it turns to face its motion
  float stoppingDistance = 0.f;  ///< metres from the destination at which it stops (at least 1 cm)
  float radius = 0.5f;           ///< metres, for keeping clear of other agents
  float height = 2.f;            ///< metres
  float baseOffset = 0.f;        ///< metres from the mesh's surface up to the object's position
  bool isStopped = false;        ///< holds still on its path; the path is kept
  bool updateRotation = true;    ///< turns the object (about y) to face where it moves

  /// Asks for a path to `target`. False (and logged) when the agent is not on the mesh; the
  /// path itself is planned in the navigation phase. An agent that is not active yet (scene
  /// data, a disabled component) keeps the destination and heads there once it is.
  bool setDestination(const Vec3& target);
  /// The destination as last set, world metres.
  const Vec3& destination() const { return destination_; }
  void stop() { isStopped = true; }
  void resume() { isStopped = false; }
  /// The path for the current destination has been planned (also when it ends short of an
  /// unreachable destination).
  bool hasPath() const { return request_ == Request::Ready; }
  /// A destination was set and its path is not planned yet.
  bool pathPending() const { return request_ == Request::Pending || request_ == Request::Requested; }
  /// The path ends short of the destination, which cannot be reached.
  bool pathPartial() const { return request_ == Request::Ready && partial_; }
  bool isOnNavMesh() const;
  /// Metres along the path to its end: 0 without a destination, infinity while the path is
  /// pending or when none could be planned.
  float remainingDistance() const;
  /// Metres per second, world.
  Vec3 velocity() const { return velocity_; }
  /// Moves the agent at once to the mesh point nearest `position` and drops its path.
  /// False, and nothing moves, when `position` is not near the mesh.
  bool warp(const Vec3& position);
  /// Drops the destination and its path; the agent brakes to a stop.
  void resetPath();

  // Scene-data and simulation names.
  void Stop() { stop(); }
  void Resume() { resume(); }
  void ResetPath() { resetPath(); }

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class Navigation;
  enum class Request : uint8_t { None, Pending, Requested, Ready, Failed };

  Navigation* nav_ = nullptr;  // while registered (enabled and active)
  int crowdIndex_ = -1;        // its slot in the crowd; -1 while off the mesh
  Request request_ = Request::None;
  bool partial_ = false;
  bool arrived_ = false;        // within stoppingDistance: held at zero speed
  bool placementTried_ = false;  // off the mesh since the transform last moved
  bool warnedOffMesh_ = false;
  uint32_t targetRef_ = 0;  // the destination's polygon
  Vec3 destination_{0.f};
  Vec3 target_{0.f};        // the destination on the mesh, world metres
  Vec3 velocity_{0.f};      // metres per second
  Vec3 written_{0.f};       // world position it last gave the transform
  uint64_t seenVersion_ = 0;  // transform version right after that
  float applied_[4] = {-1, -1, -1, -1};  // radius, height, acceleration, top speed last given to the crowd
};

}  // namespace engine
