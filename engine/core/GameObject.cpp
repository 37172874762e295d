/*
 * Holds one object's own state and passes changes that reach beyond it to the engine: new tags,
 * activation and added components. Parent and child questions go through transform_, which the
 * constructor creates as the first component. An object's effective state combines its own flag
 * with its parent's.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"

namespace engine {

GameObject::GameObject(Engine& e, std::string name) : engine_(&e), name_(std::move(name)) {
  auto t = std::make_unique<Transform>();
  t->go_ = this;
  // components_ owns the Transform, so the raw pointer is taken before the move empties t.
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

void GameObject::setTag(std::string t) {
  if (t != tag_) engine_->retag(*this, std::move(t));
}

void GameObject::setLayer(int l) { layer_ = (l < 0 || l > 31) ? 0 : l; }

void GameObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  if (!live_) return;
  Transform* p = transform_->parent();
  bool parentActive = p ? p->gameObject().activeInHierarchy() : true;
  // Under an inactive parent, now stays false and the engine isn't told.
  bool now = on && parentActive;
  if (now == activeInHierarchy_) return;
  if (now) engine_->objectActivated(*this);
  else engine_->objectDeactivated(*this);
}

size_t GameObject::childCount() const { return transform_->childCount(); }
GameObject* GameObject::childObject(size_t i) const {
  Transform* t = transform_->child(i);
  return t ? &t->gameObject() : nullptr;
}

std::string GameObject::path() const {
  std::string p = "/" + name_;
  for (Transform* t = transform_->parent(); t; t = t->parent()) p = "/" + t->gameObject().name() + p;
  return p;
}

Component* GameObject::getComponent(const TypeInfo& t) const {
  for (auto& c : components_)
    if (c->type().isA(t)) return c.get();
  return nullptr;
}

Component* GameObject::addComponent(const TypeInfo& t) {
  if (!t.create) return nullptr;
  return addComponent(t.create());
}

Component* GameObject::addComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Set before attached(), so that hook can already reach its object.
  raw->go_ = this;
  components_.push_back(std::move(c));
  raw->attached();
  engine_->componentAdded(*raw);
  return raw;
}

}  // namespace engine
