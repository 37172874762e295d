/*
 * Connects a component to its object and engine. Scheduling, routines and logging are passed on to
 * the engine's services, with the component itself as the owner, so that its entries can be
 * cancelled together. These calls go through go_ unchecked and need a component that is already on
 * an object.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/Scheduler.h"

namespace engine {

KRV_REGISTER(Component, Object)

Component::~Component() {
  // The engine stops a component's routines before it goes; a component freed some other
  // way must not leave them behind.
  if (detail::RoutineState* s = routines_.first) s->scheduler->ownerGone(*this);
}

Transform& Component::transform() const { return go_->transform(); }
Engine& Component::engine() const { return go_->engine(); }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // The engine hears only of real changes; before the component is on an object just the flag is
  // kept.
  if (go_) go_->engine().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && go_ && go_->activeInHierarchy(); }

void Component::invoke(std::string_view operation, double seconds) {
  // The name is looked up among the type's reflected operations now, so a misspelt one is logged
  // at once and not when the time is up.
  const OpInfo* op = type().findOp(operation);
  if (!op) {
    log(std::string("error: ") + type().name + " has no operation " + std::string(operation) + " to schedule");
    return;
  }
  engine().scheduler().invoke(*this, *op, seconds);
}

void Component::cancelInvoke() { engine().scheduler().cancelInvokes(*this); }
void Component::cancelInvoke(std::string_view operation) {
  // An empty name cancels nothing; cancelling without a name is left to the overload above.
  if (!operation.empty()) engine().scheduler().cancelInvokes(*this, operation);
}
bool Component::isInvoking(std::string_view operation) const {
  return engine().scheduler().isInvoking(*this, operation);
}

RoutineHandle Component::startRoutine(Routine r, std::string_view name) {
  return engine().scheduler().start(*this, std::move(r), name);
}
void Component::stopAllRoutines() { engine().scheduler().stop(*this); }
void Component::stopRoutines(std::string_view name) {
  if (!name.empty()) engine().scheduler().stop(*this, name);
}

void Component::log(std::string_view line) const { engine().log().write(line); }

}  // namespace engine
