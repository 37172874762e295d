#pragma once
// Base of everything a scene holds, and the safe reference to it.
// A destroyed object's references read as empty, never as a dangling pointer.
#include <memory>

namespace engine {

class Object;

namespace detail {
struct Life {
  Object* ptr = nullptr;
};
}  // namespace detail

class Object {
 public:
  Object() : life_(std::make_shared<detail::Life>(detail::Life{this})) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life_->ptr = nullptr; }

  const std::shared_ptr<detail::Life>& life() const { return life_; }

 private:
  std::shared_ptr<detail::Life> life_;
};

/// A reference to an object or component that empties itself when the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {
    if (p) life_ = static_cast<const Object*>(p)->life();
  }

  T* get() const { return life_ && life_->ptr ? static_cast<T*>(life_->ptr) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  std::shared_ptr<detail::Life> life_;
};

}  // namespace engine
