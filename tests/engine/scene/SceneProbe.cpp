/*
 * Registers two scene components with the engine's reflection and defines the function-local
 * statics behind a hook trace and a set of live probe addresses. A probe feeds both: its
 * constructor and destructor keep the set current, and its awake hook adds to the trace.
 */
#include "tests/engine/scene/SceneProbe.h"

namespace krv::test {

std::vector<std::string>& sceneTrace() {
  static std::vector<std::string> t;
  return t;
}

std::set<const void*>& liveProbes() {
  static std::set<const void*> s;
  return s;
}

KRV_REGISTER(SceneProbe, engine::Component)
void SceneProbe::reflect(engine::TypeBuilder<SceneProbe>& t) {
  t.field("label", &SceneProbe::label)
      .field("speed", &SceneProbe::speed)
      .field("count", &SceneProbe::count)
      .field("flag", &SceneProbe::flag)
      .field("axis", &SceneProbe::axis)
      .field("turn", &SceneProbe::turn)
      .field("steps", &SceneProbe::steps)
      .field("target", &SceneProbe::target)
      .field("peer", &SceneProbe::peer)
      .field("anchor", &SceneProbe::anchor)
      .field("group", &SceneProbe::group)
      .field("prefab", &SceneProbe::prefab)
      .field("icon", &SceneProbe::icon);
}

void SceneProbe::awake() { sceneTrace().push_back(label + ".awake peer=" + (peer ? peer->label : "none")); }

KRV_REGISTER(SceneTag, engine::Component)
void SceneTag::reflect(engine::TypeBuilder<SceneTag>& t) {
  t.field("note", &SceneTag::note).shared("total", &SceneTag::Shared::total);
}

}  // namespace krv::test
