/*
 * Gives a health bar's canvas its world camera, once, at start. The camera comes through the
 * shared levelmanager instance, so levelmanager::start() must have run before this.
 */
#include "game/level/EnemyHealth.h"

#include "engine/camera/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/flow/FlowSupport.h"
#include "game/flow/levelmanager.h"

namespace game {

KRV_REGISTER(EnemyHealth, engine::Component)

void EnemyHealth::reflect(engine::TypeBuilder<EnemyHealth>&) {}

void EnemyHealth::start() {
  auto* canvas = getComponent<engine::ui::Canvas>();
  if (!canvas) {
    log("error: EnemyHealth on " + gameObject().path() + " needs a Canvas on the same object");
    return;
  }
  levelmanager* lm = levelmanager::shared(engine()).ins.get();
  if (!lm) {
    log("error: EnemyHealth on " + gameObject().path() + ": no level manager in the scene");
    return;
  }
  // A missing cameran and one without a Camera are treated alike: the error is logged and the
  // canvas keeps its camera setting.
  engine::Camera* camera = lm->cameran ? lm->cameran->getComponent<engine::Camera>() : nullptr;
  if (!camera) {
    log("error: EnemyHealth: levelmanager.cameran has no Camera");
    return;
  }
  canvas->worldCamera = camera;
}

}  // namespace game
