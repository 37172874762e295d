#pragma once
// Test-only components for the scene loader: every kind of field, and a trace of hooks.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Engine.h"
#include "engine/scene/Template.h"

namespace krv::test {

/// Hooks seen, as "label.awake peer=<peer's label>" (so a test sees what was assigned by then).
std::vector<std::string>& sceneTrace();
/// Probes that exist right now (constructed, not yet destroyed).
std::set<const void*>& liveProbes();

class SceneProbe : public engine::Component {
  KRV_COMPONENT(SceneProbe)
 public:
  SceneProbe() { liveProbes().insert(this); }
  ~SceneProbe() override { liveProbes().erase(this); }

  std::string label;
  float speed = 0;  ///< metres per second
  int count = 0;
  bool flag = false;
  engine::Vec3 axis{0.f};
  engine::Quat turn = engine::math::identity();
  std::vector<int> steps;
  engine::Ref<engine::GameObject> target;
  engine::Ref<SceneProbe> peer;
  engine::Ref<engine::Transform> anchor;
  std::vector<engine::Ref<engine::GameObject>> group;
  std::shared_ptr<engine::Template> prefab;
  std::shared_ptr<engine::Texture> icon;

 protected:
  void awake() override;
};

/// A second type, so that "first component of that type" can be told apart.
class SceneTag : public engine::Component {
 public:
  struct Shared {
    int total = 0;
  };

 private:
  KRV_COMPONENT(SceneTag)
  KRV_SHARED(SceneTag)
 public:
  std::string note;
};

}  // namespace krv::test
