/*
 * Looks up registered types with their fields and operations, and supplies the fallbacks for
 * reading scene data. Types are added with their base known only by C++ type; the next registry
 * lookup links them, and the inheritance walks then follow those base pointers. Lookups scan
 * linearly.
 */
#include "engine/core/Reflection.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

// The default resolvers throw instead of returning null, so a reference can't silently end up
// empty.
GameObject* FieldContext::resolveObject(const Json& value) {
  throw FieldError("cannot resolve object reference " + value.dump() + " here");
}
Component* FieldContext::resolveComponent(const Json& value, const TypeInfo& type) {
  throw FieldError("cannot resolve " + type.name + " reference " + value.dump() + " here");
}
std::shared_ptr<Asset> FieldContext::resolveAsset(const Json& value, const std::type_info&) {
  throw FieldError("cannot load asset " + value.dump() + " here");
}

const FieldInfo* TypeInfo::findField(std::string_view n) const {
  // Starts at this type, so a field declared here hides a base's field of the same name.
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::findOp(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const OpInfo& o : t->ops)
      if (o.name == n) return &o;
  return nullptr;
}

bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

TypeRegistry& TypeRegistry::instance() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::add(std::string name, std::type_index cpp, std::type_index base) {
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->cpp = cpp;
  info->baseCpp = base;
  // Each TypeInfo sits behind its own pointer, so the returned reference and the base links
  // survive growth of types_.
  types_.push_back(std::move(info));
  // A late registration makes the next lookup link again.
  linked_ = false;
  return *types_.back();
}

void TypeRegistry::link() const {
  // Registration order across source files is unknown, so bases are found afterwards.
  for (auto& t : types_) {
    // Stays null when no registered type matches, which ends the inheritance walks.
    t->base = nullptr;
    for (auto& b : types_)
      if (b->cpp == t->baseCpp) t->base = b.get();
  }
  linked_ = true;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  if (!linked_) link();
  for (auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

const TypeInfo* TypeRegistry::find(std::type_index cpp) const {
  if (!linked_) link();
  for (auto& t : types_)
    if (t->cpp == cpp) return t.get();
  return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  if (!linked_) link();
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

namespace detail {

void typeMismatch(const char* expected, const Json& got) {
  throw FieldError(std::string("expected ") + expected + ", got " + got.dump());
}

Json objectPath(const Object* o) {
  if (!o) return nullptr;
  if (auto* go = dynamic_cast<const GameObject*>(o)) return go->path();
  // A component is named by its object's path, so two on one object give the same text.
  if (auto* c = dynamic_cast<const Component*>(o)) return c->gameObject().path();
  return nullptr;
}

}  // namespace detail
}  // namespace engine
