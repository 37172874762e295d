/*
 * Ties the agent to the Navigation service: enabling hands it over, disabling or destroying it
 * takes it back, and in between the calls go through nav_. Without nav_, setting a destination
 * just stores it for later and resetting just clears the request. request_ is the state these
 * methods share: it decides whether a repeated destination is skipped and what distance is
 * reported.
 */
#include "engine/nav/NavMeshAgent.h"

#include <limits>

#include "engine/core/Engine.h"
#include "engine/nav/Navigation.h"

namespace engine {

KRV_REGISTER(NavMeshAgent, Component)

void NavMeshAgent::reflect(TypeBuilder<NavMeshAgent>& t) {
  // Writing destination runs setDestination, so scene data is queued like a call from code.
  // hasPath, pathPending and remainingDistance have empty setters: values written to them are
  // ignored.
  t.field("speed", &NavMeshAgent::speed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("angularSpeed", &NavMeshAgent::angularSpeed)
      .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("baseOffset", &NavMeshAgent::baseOffset)
      .field("isStopped", &NavMeshAgent::isStopped)
      .field("updateRotation", &NavMeshAgent::updateRotation)
      .property<Vec3>(
          "destination", [](const NavMeshAgent& a) { return a.destination(); },
          [](NavMeshAgent& a, const Vec3& v) { a.setDestination(v); })
      .property<bool>(
          "hasPath", [](const NavMeshAgent& a) { return a.hasPath(); }, [](NavMeshAgent&, const bool&) {})
      .property<bool>(
          "pathPending", [](const NavMeshAgent& a) { return a.pathPending(); }, [](NavMeshAgent&, const bool&) {})
      .property<float>(
          "remainingDistance", [](const NavMeshAgent& a) { return a.remainingDistance(); },
          [](NavMeshAgent&, const float&) {})
      .op("Stop", &NavMeshAgent::Stop)
      .op("Resume", &NavMeshAgent::Resume)
      .op("ResetPath", &NavMeshAgent::ResetPath);
}

NavMeshAgent::~NavMeshAgent() {
  if (nav_) nav_->remove(*this);
}

void NavMeshAgent::onEnable() { engine().service<Navigation>().add(*this); }

void NavMeshAgent::onDisable() {
  if (nav_) nav_->remove(*this);
}

bool NavMeshAgent::isOnNavMesh() const {
  // Asking may put the agent on the mesh (and make the mesh): it is where the agent stands that counts.
  return nav_ && nav_->place(const_cast<NavMeshAgent&>(*this));
}

bool NavMeshAgent::setDestination(const Vec3& target) {
  if (!nav_) {
    // Not active yet (scene data, or a disabled agent): pursued once it is.
    destination_ = target;
    request_ = Request::Pending;
    return true;
  }
  // Pending and Failed do not count as planned, so repeating the same target after a refusal tries
  // to place the agent again.
  const bool planned = request_ == Request::Requested || request_ == Request::Ready;
  if (planned && target == destination_) return true;
  destination_ = target;
  // destination_ is already overwritten here, so destination() returns the target even when it is
  // refused.
  if (!nav_->place(*this)) {
    request_ = Request::Failed;
    log("error: NavMeshAgent on " + gameObject().name() + " is not on the navigation mesh: destination ignored");
    return false;
  }
  request_ = Request::Pending;
  arrived_ = false;
  return true;
}

float NavMeshAgent::remainingDistance() const {
  switch (request_) {
    case Request::None: return 0.f;
    case Request::Ready: return nav_ ? nav_->remainingDistance(*this) : 0.f;
    // Failed lands here along with Pending and Requested: infinity keeps a test such as
    // remainingDistance() < 1 from taking a missing path for an arrival.
    default: return std::numeric_limits<float>::infinity();
  }
}

bool NavMeshAgent::warp(const Vec3& position) { return nav_ && nav_->warp(*this, position); }

void NavMeshAgent::resetPath() {
  if (nav_) nav_->resetPath(*this);
  else request_ = Request::None;
}

}  // namespace engine
