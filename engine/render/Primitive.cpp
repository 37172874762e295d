/*
 * Translates primitives to scene names and back through one table in the enum's order, so a name's
 * index is its enum value. A value outside the table reads as "box".
 */
#include "engine/render/Primitive.h"

#include <array>

namespace engine {

namespace {
constexpr std::array<std::string_view, kPrimitiveCount> kNames = {"box", "sphere", "capsule", "cylinder", "plane", "quad"};
}  // namespace

std::string_view primitiveName(Primitive p) {
  const auto i = static_cast<size_t>(p);
  return i < kNames.size() ? kNames[i] : std::string_view("box");
}

std::optional<Primitive> primitiveNamed(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Primitive>(i);
  return std::nullopt;
}

void FieldCodec<Primitive, void>::set(Primitive& p, const Json& j, FieldContext&) {
  // Text that names no primitive falls through to the same error as a value that is not text.
  if (j.is_string())
    if (auto named = primitiveNamed(j.get<std::string>())) return void(p = *named);
  detail::typeMismatch("one of box, sphere, capsule, cylinder, plane, quad", j);
}

}  // namespace engine
