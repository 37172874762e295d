#pragma once
// A component: game behaviour attached to a GameObject, with the lifecycle of
// docs/ARCHITECTURE.md (created, becomes active, starts, updates, late updates,
// deactivated, destroyed, trigger entry).
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Engine;
class Collider;
class Log;
class Store;

class Component : public Object {
 public:
  ~Component() override;
  virtual const TypeInfo& type() const = 0;
  static void reflect(TypeBuilder<Component>&) {}

  GameObject& gameObject() const { return *go_; }
  Transform& transform() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  /// Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  template <class T>
  T* getComponent() const;

  // ---- scheduling by name (game time) ----
  /// Runs the named operation of this component once, `seconds` of game time from now.
  void invoke(std::string_view operation, double seconds);
  void cancelInvoke();
  void cancelInvoke(std::string_view operation);
  bool isInvoking(std::string_view operation) const;

  // ---- resumable routines ----
  /// Runs `r` at once up to its first wait; it then resumes in the routine phase.
  RoutineHandle startRoutine(Routine r, std::string_view name = {});
  void stopAllRoutines();
  void stopRoutines(std::string_view name);

  /// Diagnostic line in the engine's log.
  void log(std::string_view line) const;

 protected:
  Component() = default;

  /// Runs once when the component is put on its object, before a scene or a copy assigns its
  /// fields: the place for defaults that come from the engine (its settings), which a
  /// constructor cannot reach.
  virtual void attached() {}
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}

 private:
  friend class Engine;
  friend class GameObject;
  friend class Collider;
  friend class Scheduler;
  GameObject* go_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledNotified_ = false;  // onEnable ran and onDisable has not
  bool destroyPending_ = false;
  bool runsInFrame_ = true;  // its type's runsInFrame: the frame's walk lists it
  uint64_t born_ = 0;  // the engine's change count when added: a phase skips what came after it began
  detail::RoutineList routines_;  // after the flags the frame loop reads, beside go_
};

}  // namespace engine

#include "engine/core/GameObject.h"

template <class T>
T* engine::Component::getComponent() const {
  return go_->getComponent<T>();
}
