#include "engine/ui/ButtonBinding.h"

namespace engine {

Json FieldCodec<ui::ButtonBinding>::get(const ui::ButtonBinding& b) {
  Json j = Json::object();
  j["target"] = FieldCodec<Ref<GameObject>>::get(b.target);
  j["component"] = b.component;
  j["operation"] = b.operation;
  if (b.argument.kind == ArgKind::Int) j["argument"] = b.argument.intValue;
  else if (b.argument.kind == ArgKind::Text) j["argument"] = b.argument.text;
  return j;
}

void FieldCodec<ui::ButtonBinding>::set(ui::ButtonBinding& b, const Json& j, FieldContext& ctx) {
  if (!j.is_object()) detail::typeMismatch("a button binding {\"target\", \"operation\", ...}", j);
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "argument")
      throw FieldError("unknown key \"" + it.key() + "\" in a button binding");
  if (!j.contains("target")) throw FieldError("a button binding needs a \"target\"");
  if (!j.contains("operation") || !j["operation"].is_string() || j["operation"].get_ref<const std::string&>().empty())
    throw FieldError("a button binding needs an \"operation\" name");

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
  FieldCodec<Ref<GameObject>>::copy(dst.target, src.target, remap);
}

}  // namespace engine
