/*
 * Reads, writes and copies click bindings as scene data, and runs them. The codec checks only the
 * form of a binding; whether its component and operation exist is settled by runBinding at each
 * call, against the target as it is then. Problems in the data throw FieldError, while problems
 * during a run are logged and the next binding still gets its turn.
 */
#include "engine/ui/ButtonBinding.h"

#include <exception>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace engine {

Json FieldCodec<ui::ButtonBinding>::get(const ui::ButtonBinding& b) {
  Json j = Json::object();
  j["target"] = FieldCodec<Ref<GameObject>>::get(b.target);
  j["component"] = b.component;
  j["operation"] = b.operation;
  // An argument of kind None writes no key, which set() reads back as None.
  if (b.argument.kind == ArgKind::Int) j["argument"] = b.argument.intValue;
  else if (b.argument.kind == ArgKind::Text) j["argument"] = b.argument.text;
  return j;
}

void FieldCodec<ui::ButtonBinding>::set(ui::ButtonBinding& b, const Json& j, FieldContext& ctx) {
  if (!j.is_object()) detail::typeMismatch("a button binding {\"target\", \"operation\", ...}", j);
  // Unknown keys are refused so that a misspelt "argument" is reported instead of silently
  // dropping the value.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "argument")
      throw FieldError("unknown key \"" + it.key() + "\" in a button binding");
  if (!j.contains("target")) throw FieldError("a button binding needs a \"target\"");
  if (!j.contains("operation") || !j["operation"].is_string() || j["operation"].get_ref<const std::string&>().empty())
    throw FieldError("a button binding needs an \"operation\" name");

  // Filled separately and assigned last, so a throw on the way leaves `b` unchanged.
  ui::ButtonBinding out;
  try {
    FieldCodec<Ref<GameObject>>::set(out.target, j["target"], ctx);
  } catch (const FieldError& e) {
    throw FieldError(std::string("target: ") + e.what());
  }
  if (j.contains("component")) {
    if (!j["component"].is_string()) throw FieldError("component: expected a type name, got " + j["component"].dump());
    out.component = j["component"].get<std::string>();
  }
  out.operation = j["operation"].get<std::string>();
  if (j.contains("argument")) {
    const Json& a = j["argument"];
    // The range is tested in 64 bits before narrowing: 3000000000 ends in the error below instead
    // of wrapping to a negative number. A null argument counts as left out.
    if (a.is_number_integer() && a.get<int64_t>() >= INT32_MIN && a.get<int64_t>() <= INT32_MAX) {
      out.argument.kind = ArgKind::Int;
      out.argument.intValue = a.get<int>();
    } else if (a.is_string()) {
      out.argument.kind = ArgKind::Text;
      out.argument.text = a.get<std::string>();
    } else if (!a.is_null()) {
      throw FieldError("argument: expected a 32-bit integer or a text, got " + a.dump());
    }
  }
  b = std::move(out);
}

void FieldCodec<ui::ButtonBinding>::copy(ui::ButtonBinding& dst, const ui::ButtonBinding& src, const Remap& remap) {
  dst = src;
  // The assignment above copied the reference as it was; this second pass lets `remap` redirect
  // it.
  FieldCodec<Ref<GameObject>>::copy(dst.target, src.target, remap);
}

}  // namespace engine

namespace engine::ui {

namespace {
const char* argName(ArgKind k) { return k == ArgKind::Int ? "an integer" : k == ArgKind::Text ? "a text" : "no"; }
}  // namespace

void runBindings(Engine& engine, const std::vector<ButtonBinding>& bindings, const std::string& owner) {
  for (size_t i = 0; i < bindings.size(); ++i) runBinding(engine, bindings[i], i, owner);
}

// Resolves target, component, operation and argument kind in that order, and the first failure
// logs and returns.
void runBinding(Engine& engine, const ButtonBinding& b, size_t index, const std::string& owner) {
  Log& log = engine.log();
  GameObject* target = b.target.get();
  // Built before the call, since the handler may destroy the target whose path it needs. Example:
  // "button /Canvas/Play: binding 0 (/Menu LevelManager.LoadLevel): ".
  const std::string what = owner + ": binding " + std::to_string(index) + " (" +
                           (target ? target->path() : std::string("<no target>")) + " " +
                           (b.component.empty() ? std::string() : b.component + ".") + b.operation + "): ";
  if (!target) return log.error(what + "the target object is missing");

  Component* c = nullptr;
  if (!b.component.empty()) {
    const TypeInfo* type = TypeRegistry::instance().find(b.component);
    if (!type) return log.error(what + "no component type " + b.component);
    // With several matching components, only the first is called.
    for (auto& comp : target->components())
      if (comp->type().isA(*type)) {
        c = comp.get();
        break;
      }
    if (!c) return log.error(what + "the target has no " + b.component);
  } else {
    for (auto& comp : target->components()) {
      const OpInfo* op = comp->type().findOp(b.operation);
      // A component whose operation is not public is passed over, so a later one can still match.
      if (op && op->isPublic) {
        c = comp.get();
        break;
      }
    }
    if (!c) return log.error(what + "no component of the target has that operation");
  }

  // Needed for a component chosen by type name, whose operations have not been looked at yet.
  const OpInfo* op = c->type().findOp(b.operation);
  if (!op || !op->isPublic) return log.error(what + "no such operation on " + c->type().name);
  // Only two differing kinds are an error here; when either side has no argument, callOperation
  // decides.
  if (b.argument.kind != ArgKind::None && op->arg != ArgKind::None && b.argument.kind != op->arg)
    return log.error(what + "the operation takes " + argName(op->arg) + " argument, the binding gives " +
                     argName(b.argument.kind));
  try {
    if (!engine.callOperation(*c, b.operation, b.argument, true)) log.error(what + "the call was refused");
  } catch (const std::exception& e) {
    // One failing handler must not stop the rest of the tap, nor the game.
    log.error(what + "failed: " + e.what());
  }
}

}  // namespace engine::ui
