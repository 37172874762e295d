// `krv sim` spawn: a copy of a content template in the running scene, as a level would
// create one (an enemy wave, a pickup).
//
//   spawn TEMPLATE [at X Y Z] [yaw DEG] [inactive] [as NAME]
//
// TEMPLATE is a template file under content/ ("scenes/gameplay/EnemyBody.json"). `inactive`
// keeps the copy asleep (no Awake yet), so the script can `set` its fields and then
// `activate /NAME`. The copy is a root object named NAME, else as the template's root.
#include <cmath>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/scene/Template.h"
#include "host/sim/SimCommands.h"

namespace host::sim {

namespace {

const char* const kUsage = "usage: spawn TEMPLATE [at X Y Z] [yaw DEG] [inactive] [as NAME]";

float finite(const std::string& word, const char* what) {
  const double v = parseNumber(word, what);
  if (!std::isfinite(v) || std::fabs(v) > 1e6) throw ScriptError(std::string("spawn: ") + what + " must be a finite number, got '" + word + "'");
  return static_cast<float>(v);
}

void spawnCommand(SimContext& ctx, const Args& a) {
  if (a.size() < 2) throw ScriptError(kUsage);
  std::optional<engine::Vec3> at;
  std::optional<engine::Quat> yaw;
  bool inactive = false;
  std::string name;
  for (size_t i = 2; i < a.size();) {
    if (a[i] == "at" && i + 3 < a.size()) {
      at = engine::Vec3(finite(a[i + 1], "X"), finite(a[i + 2], "Y"), finite(a[i + 3], "Z"));
      i += 4;
    } else if (a[i] == "yaw" && i + 1 < a.size()) {
      yaw = engine::math::euler(0.f, finite(a[i + 1], "the yaw"), 0.f);
      i += 2;
    } else if (a[i] == "inactive") {
      inactive = true;
      i += 1;
    } else if (a[i] == "as" && i + 1 < a.size()) {
      name = a[i + 1];
      if (name.empty() || name.find('/') != std::string::npos)
        throw ScriptError("spawn: a name is not empty and holds no '/', got '" + name + "'");
      i += 2;
    } else {
      throw ScriptError(kUsage);
    }
  }
  engine::Engine& e = ctx.engine;
  std::shared_ptr<engine::Template> tmpl;
  try {
    tmpl = e.service<engine::Assets>().load<engine::Template>(a[1]);
  } catch (const std::exception& ex) {
    throw ScriptError(std::string("spawn: ") + ex.what());
  }
  if (!tmpl->root()) throw ScriptError("spawn: the template " + a[1] + " is gone");
  // Copied under a holder that is not in the scene, so that no hook runs before it is ready.
  engine::GameObject* holder = e.createDetached("spawn");
  engine::GameObject* copy = tmpl->instantiate(e, at, yaw, &holder->transform());
  copy->transform().setParent(nullptr, true);
  if (!name.empty()) copy->setName(name);
  if (inactive) copy->setActive(false);
  e.destroy(holder);
  e.goLive(*copy);
}

CommandRegistrar spawnRegistrar("spawn", spawnCommand);

}  // namespace

}  // namespace host::sim
