#pragma once
// One entry of a button's click list: call `operation` on a component of `target`.
//
// In scene data:
//   {"target": {"ref": "/Menu"}, "component": "LevelManager", "operation": "LoadLevel", "argument": 3}
// "component" may be left out (the first component of the target that has the operation is
// called); "argument" is an integer, a text, or left out.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace engine::ui {

struct ButtonBinding {
  Ref<GameObject> target;
  std::string component;  ///< registered type name; empty: the first component that has the operation
  std::string operation;
  OpArg argument;         ///< kind None, Int or Text
};

/// Runs `bindings` in order; one that cannot be resolved, or whose call fails, is logged as
/// `OWNER: binding 2 (/Target Type.Operation): why` and skipped (`owner` names the control,
/// "button /Canvas/Play"). Buttons, sliders and anything else with a list of calls use it.
void runBindings(Engine& engine, const std::vector<ButtonBinding>& bindings, const std::string& owner);
void runBinding(Engine& engine, const ButtonBinding& binding, size_t index, const std::string& owner);

}  // namespace engine::ui

namespace engine {

template <>
struct FieldCodec<ui::ButtonBinding> {
  static constexpr ValueKind kind = ValueKind::Other;
  static Json get(const ui::ButtonBinding& b);
  static void set(ui::ButtonBinding& b, const Json& j, FieldContext& ctx);
  static void copy(ui::ButtonBinding& dst, const ui::ButtonBinding& src, const Remap& remap);
  static size_t refCount(const ui::ButtonBinding&) { return 1; }
  static Object* refAt(const ui::ButtonBinding& b, size_t) { return b.target.get(); }
};

}  // namespace engine
