// `krv sim` commands that pose models and put guns in their hands, for pictures and checks of
// the models, and set their animation controllers' parameters.
//
//   pose /PATH CLIP SECONDS          the model renderer at PATH takes CLIP's pose at SECONDS and
//                                    holds it (its Animator, when it has one, is switched off)
//   anim /PATH NAME [VALUE]          sets parameter NAME of the Animator at PATH (a number or
//                                    true/false); without VALUE fires trigger NAME
//   hold /PATH MODEL                 a model (a gun) in the hand of PATH's posed model: a child
//                                    "Held" at its WeaponSocket (under the socket's bone object
//                                    when the model has a ModelSkeleton; what the socket already
//                                    holds takes the model instead)
//   fire /PATH [METRES]              the held gun's muzzle flashes and a tracer runs METRES
//                                    (default 25) along its barrel
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/render/Effects.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelSkeleton.h"
#include "host/sim/SimCommands.h"

namespace host::sim {

namespace {

engine::MeshRenderer& modelRenderer(SimContext& ctx, const std::string& path, const char* what) {
  engine::GameObject* go = ctx.engine.findPath(path);
  if (!go) throw ScriptError(std::string(what) + ": no object at " + path);
  auto* r = go->getComponent<engine::MeshRenderer>();
  if (!r || !r->model) throw ScriptError(std::string(what) + ": " + path + " has no model renderer");
  return *r;
}

// What a model renderer holds: its child "Held", or what its socket bone holds (the skeleton's
// `held` gun or an earlier "Held").
engine::Transform* heldOf(engine::MeshRenderer& r) {
  if (engine::Transform* t = r.transform().find("Held")) return t;
  const auto* skeleton = r.gameObject().getComponent<engine::ModelSkeleton>();
  engine::Transform* socket = skeleton ? skeleton->bone("WeaponSocket") : nullptr;
  return socket ? socket->child(0) : nullptr;
}

void poseCommand(SimContext& ctx, const Args& a) {
  if (a.size() != 4) throw ScriptError("pose: expected 'pose /PATH CLIP SECONDS'");
  engine::MeshRenderer& r = modelRenderer(ctx, a[1], "pose");
  const int clip = r.model->findClip(a[2]);
  if (clip < 0) throw ScriptError("pose: " + r.model->path + " has no clip " + a[2]);
  const double t = parseNumber(a[3], "pose");
  if (!std::isfinite(t)) throw ScriptError("pose: expected seconds");
  // With a skeleton the bones take the pose (the renderer follows them); without, the renderer's own pose.
  engine::ModelSkeleton* skeleton = r.gameObject().getComponent<engine::ModelSkeleton>();
  std::shared_ptr<engine::ModelPose> pose =
      !skeleton && r.pose && &r.pose->model() == r.model.get() ? r.pose : std::make_shared<engine::ModelPose>(r.model);
  pose->play(r.model->clips[static_cast<size_t>(clip)], static_cast<float>(t));
  if (auto* animator = r.gameObject().getComponent<engine::Animator>()) animator->setEnabled(false);
  if (skeleton) skeleton->apply(*pose);
  else r.pose = pose;
}

void animCommand(SimContext& ctx, const Args& a) {
  if (a.size() != 3 && a.size() != 4) throw ScriptError("anim: expected 'anim /PATH NAME [VALUE]'");
  engine::GameObject* go = ctx.engine.findPath(a[1]);
  if (!go) throw ScriptError("anim: no object at " + a[1]);
  auto* animator = go->getComponent<engine::Animator>();
  const engine::AnimatorController* c = animator ? animator->controllerAsset() : nullptr;
  if (!c) throw ScriptError("anim: " + a[1] + " has no Animator with a controller");
  const int p = c->findParameter(a[2]);
  if (p < 0) throw ScriptError("anim: the controller " + c->path + " has no parameter " + a[2]);
  const engine::ParamType type = c->parameters[static_cast<size_t>(p)].type;
  if (a.size() == 3) {
    if (type != engine::ParamType::Trigger) throw ScriptError("anim: " + a[2] + " is not a trigger: give a value");
    animator->setTrigger(a[2]);
    return;
  }
  if (type == engine::ParamType::Bool) {
    if (a[3] != "true" && a[3] != "false") throw ScriptError("anim: " + a[2] + " takes true or false");
    animator->setBool(a[2], a[3] == "true");
    return;
  }
  const double v = parseNumber(a[3], "anim");
  if (!(std::fabs(v) < 1e9)) throw ScriptError("anim: expected a number");
  if (type == engine::ParamType::Float) animator->setFloat(a[2], static_cast<float>(v));
  else if (type == engine::ParamType::Int) animator->setInteger(a[2], static_cast<int>(std::lround(v)));
  else throw ScriptError("anim: " + a[2] + " is a trigger: give no value");
}

void holdCommand(SimContext& ctx, const Args& a) {
  if (a.size() != 3) throw ScriptError("hold: expected 'hold /PATH MODEL'");
  engine::MeshRenderer& r = modelRenderer(ctx, a[1], "hold");
  const int socket = r.model->findNode("WeaponSocket");
  if (socket < 0) throw ScriptError("hold: " + r.model->path + " has no WeaponSocket");
  std::shared_ptr<engine::Model> gun;
  try {
    gun = ctx.engine.service<engine::Assets>().load<engine::Model>(a[2]);
  } catch (const engine::AssetError& e) {
    throw ScriptError(std::string("hold: ") + e.what());
  }
  engine::Transform* held = heldOf(r);
  if (!held) {
    const auto* skeleton = r.gameObject().getComponent<engine::ModelSkeleton>();
    engine::Transform* hand = skeleton ? skeleton->bone(socket) : nullptr;
    held = &ctx.engine.createObject("Held", hand ? hand : &r.transform())->transform();
  }
  if (held->parent() == &r.transform()) {
    // No bones: placed once where the pose has the socket.
    const engine::Mat4 at = r.pose ? r.pose->world(socket) : r.model->nodes[static_cast<size_t>(socket)].rest;
    held->setLocalPosition(engine::Vec3(at[3]));
    held->setLocalRotation(glm::quat_cast(glm::mat3(glm::normalize(engine::Vec3(at[0])), glm::normalize(engine::Vec3(at[1])),
                                                    glm::normalize(engine::Vec3(at[2])))));
  }
  engine::GameObject* go = &held->gameObject();
  auto* mr = go->getComponent<engine::MeshRenderer>();
  if (!mr) mr = go->addComponent<engine::MeshRenderer>();
  mr->model = gun;
}

void fireCommand(SimContext& ctx, const Args& a) {
  if (a.size() != 2 && a.size() != 3) throw ScriptError("fire: expected 'fire /PATH [METRES]'");
  engine::MeshRenderer& r = modelRenderer(ctx, a[1], "fire");
  engine::Transform* held = heldOf(r);
  auto* gun = held ? held->gameObject().getComponent<engine::MeshRenderer>() : nullptr;
  if (!gun || !gun->model) throw ScriptError("fire: " + a[1] + " holds no gun (see hold)");
  const int muzzle = gun->model->findNode("Muzzle");
  if (muzzle < 0) throw ScriptError("fire: " + gun->model->path + " has no Muzzle");
  const double metres = a.size() == 3 ? parseNumber(a[2], "fire") : 25.0;
  const engine::Mat4 world = held->localToWorld() * gun->model->nodes[static_cast<size_t>(muzzle)].rest;
  const engine::Vec3 from(world[3]), along = glm::normalize(engine::Vec3(world[2]));
  auto& fx = ctx.engine.service<engine::Effects>();
  fx.muzzleFlash(from, along);
  fx.tracer(from + along * 0.3f, from + along * static_cast<float>(metres));
}

CommandRegistrar poseRegistrar("pose", poseCommand);
CommandRegistrar animRegistrar("anim", animCommand);
CommandRegistrar holdRegistrar("hold", holdCommand);
CommandRegistrar fireRegistrar("fire", fireCommand);

}  // namespace

}  // namespace host::sim
