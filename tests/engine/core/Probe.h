#pragma once
// A component that writes every hook it receives into one shared trace.
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace krv::test {

inline std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

class Probe : public engine::Component {
  KRV_COMPONENT(Probe)
 public:
  std::string label = "p";
  int hits = 0;
  void Hit() { trace().push_back(label + ".Hit"); ++hits; }
  void HitWith(int n) { trace().push_back(label + ".HitWith " + std::to_string(n)); }

 protected:
  void awake() override { trace().push_back(label + ".awake"); }
  void onEnable() override { trace().push_back(label + ".onEnable"); }
  void start() override { trace().push_back(label + ".start"); }
  void update() override { if (traceUpdates) trace().push_back(label + ".update"); }
  void lateUpdate() override { if (traceUpdates) trace().push_back(label + ".lateUpdate"); }
  void onDisable() override { trace().push_back(label + ".onDisable"); }
  void onDestroy() override { trace().push_back(label + ".onDestroy"); }

 public:
  bool traceUpdates = false;
};

/// Adds a probe; on a detached object (not yet live) no hook runs until Engine::goLive.
inline Probe* addProbe(engine::GameObject* go, const std::string& label, bool updates = false) {
  auto p = std::make_unique<Probe>();
  p->label = label;
  p->traceUpdates = updates;
  return static_cast<Probe*>(go->addComponent(std::move(p)));
}

}  // namespace krv::test
