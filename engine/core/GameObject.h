#pragma once
// A scene object: name, tag, layer, own active flag, transform and ordered components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {

class Component;
class Transform;
class Engine;

class GameObject final : public Object {
 public:
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t);
  int layer() const { return layer_; }
  void setLayer(int l);
  bool compareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  /// It and all its parents are active (and it belongs to the live scene).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  Transform& transform() const { return *transform_; }
  Engine& engine() const { return *engine_; }

  size_t childCount() const;
  GameObject* childObject(size_t i) const;

  /// "/Root/Child/Leaf".
  std::string path() const;

  // ---- components ----
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
  }
  Component* getComponent(const TypeInfo& t) const;
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
  }
  /// Depth-first over itself and its descendants; inactive ones only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;

  template <class T>
  T* addComponent() {
    return static_cast<T*>(addComponent(std::unique_ptr<Component>(new T())));
  }
  Component* addComponent(const TypeInfo& t);
  Component* addComponent(std::unique_ptr<Component> c);

 private:
  friend class Engine;
  friend class Transform;
  GameObject(Engine& e, std::string name);

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool live_ = false;        // part of the running scene; hooks run only for live objects
  bool persistent_ = false;  // kept across scene loads
  bool destroyPending_ = false;
  bool listed_ = false;  // its components and children are in the frame's walk
  uint64_t born_ = 0;    // as Component::born_
  size_t slot_ = 0;     // index in the engine's object table
  size_t tagSlot_ = 0;  // index in the engine's list of objects with this tag
  Transform* transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

#include "engine/core/Transform.h"

template <class T>
T* engine::GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && live_) return nullptr;
  if (auto* c = getComponent<T>()) return c;
  for (size_t i = 0; i < childCount(); ++i)
    if (auto* c = childObject(i)->template getComponentInChildren<T>(includeInactive)) return c;
  return nullptr;
}

template <class T>
std::vector<T*> engine::GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_ && live_) return out;
  for (T* c : getComponents<T>()) out.push_back(c);
  for (size_t i = 0; i < childCount(); ++i)
    for (T* c : childObject(i)->template getComponentsInChildren<T>(includeInactive)) out.push_back(c);
  return out;
}
