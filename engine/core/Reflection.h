#pragma once
// Every component type lists its fields and operations once, next to the class:
//
//   // Foo.h
//   class Foo : public engine::Component { KRV_COMPONENT(Foo) ... };
//   // Foo.cpp
//   KRV_REGISTER(Foo, engine::Component)
//   void Foo::reflect(engine::TypeBuilder<Foo>& t) { t.field("speed", &Foo::speed).op("Jump", &Foo::Jump); }
//
// The scene loader, button bindings, scheduling by name and the simulation all
// read that one list.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

using Json = nlohmann::json;

class Component;
class GameObject;
class Transform;
class Engine;
struct TypeInfo;

/// Something loaded from content/ once and shared: textures, materials, sounds, fonts, templates.
struct Asset {
  virtual ~Asset() = default;
  std::string path;  ///< under content/, as scene files name it
  /// What the asset holds, by name, for the simulation to read ({"path": ...} and the kind's own).
  virtual nlohmann::json reflectedFields() const { return {{"path", path}}; }
};

/// A value that does not fit the field it is meant for; the message says what was expected.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// How scene data turns into references. The scene loader resolves paths within
/// the scene being loaded; the default context resolves nothing.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  virtual GameObject* resolveObject(const Json& value);
  virtual Component* resolveComponent(const Json& value, const TypeInfo& type);
  virtual std::shared_ptr<Asset> resolveAsset(const Json& value, const std::type_info& type);
};

using Remap = std::function<Object*(Object*)>;

enum class ValueKind { Int, Float, Bool, Text, Vector, Quaternion, ObjectRef, ComponentRef, AssetRef, List, Other };

/// Where a clip writes one field of one component, found once when the clip is bound: the
/// frame then hands it typed numbers, with no JSON and no std::function in between.
struct FieldSlot {
  void* place = nullptr;  ///< the field's own storage, or the component for a computed value
  /// Writes the field's `width` numbers (a rotation as x, y, z, w; a whole number rounded, a
  /// flag set above 0.5); false, leaving the field alone, when they do not fit it (not finite,
  /// out of range, a zero rotation).
  bool (*write)(void* place, const float* values) = nullptr;
  /// The field's present value as those numbers (what a cross-fade mixes from); null when the
  /// value cannot be read without side effects.
  void (*read)(const void* place, float* values) = nullptr;
};

struct FieldInfo {
  std::string name;
  ValueKind kind = ValueKind::Other;
  bool shared = false;  ///< class-wide value: one per run, not per component
  std::function<Json(const Component*)> get;
  std::function<Json(Engine&)> getShared;  ///< a class-wide value read without an instance
  std::function<void(Component*, const Json&, FieldContext&)> set;
  std::function<void(Component*, const Component*, const Remap&)> copy;
  /// References held by the field (one for a single reference, n for a list of them).
  std::function<size_t(const Component*)> refCount;
  std::function<Object*(const Component*, size_t)> refAt;
  /// The asset held by an asset field (index 0) or an asset list (index i); null when empty.
  std::function<const Asset*(const Component*, size_t)> assetAt;
  /// Numbers a clip writes to the field: 1 for a number, whole number or flag, 2..4 for a vector,
  /// 4 for a rotation; 0 when clips cannot drive it (texts, references, lists, class-wide values).
  int width = 0;
  std::function<FieldSlot(Component*)> slot;  ///< set when width > 0; called at bind time only
};

enum class ArgKind { None, Int, Text };

struct OpArg {
  ArgKind kind = ArgKind::None;
  int intValue = 0;
  std::string text;
};

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  bool isPublic = true;  ///< buttons and the simulation may call only public operations
  std::function<void(Component*, const OpArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index cpp = typeid(void);
  std::type_index baseCpp = typeid(void);
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> create;  ///< empty for types that cannot be added by name
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  /// Has a start, update or lateUpdate of its own (or one it cannot tell apart): the frame's
  /// phases visit it. Most pieces of a city (meshes, colliders) have none.
  bool runsInFrame = true;

  const FieldInfo* findField(std::string_view n) const;
  const OpInfo* findOp(std::string_view n) const;
  bool isA(const TypeInfo& other) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& instance();
  TypeInfo& add(std::string name, std::type_index cpp, std::type_index base);
  /// By registered name, e.g. "levelmanager"; null when unknown.
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index cpp) const;
  template <class T>
  const TypeInfo& of() const {
    const TypeInfo* t = find(std::type_index(typeid(T)));
    if (!t) throw std::logic_error(std::string("type not registered: ") + typeid(T).name());
    return *t;
  }
  std::vector<const TypeInfo*> all() const;

 private:
  void link() const;
  std::vector<std::unique_ptr<TypeInfo>> types_;
  mutable bool linked_ = false;
};

// ---- Field codecs: how one C++ type meets JSON -------------------------------------------

template <class T, class Enable = void>
struct FieldCodec;

namespace detail {
[[noreturn]] void typeMismatch(const char* expected, const Json& got);
Json objectPath(const Object* o);  // path of an object or of a component's object; null when empty
}  // namespace detail

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr ValueKind kind = ValueKind::Int;
  static Json get(const T& v) { return v; }
  static void set(T& v, const Json& j, FieldContext&) {
    // Range first: data (scene files) may hold any number, and an out-of-range cast is undefined.
    if (j.is_number_unsigned()) {
      if (j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return void(v = static_cast<T>(j.get<uint64_t>()));
    } else if (j.is_number_integer()) {
      int64_t x = j.get<int64_t>();
      if (x >= 0 ? static_cast<uint64_t>(x) <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                 : std::is_signed_v<T> && x >= static_cast<int64_t>(std::numeric_limits<T>::min()))
        return void(v = static_cast<T>(x));
    } else if (j.is_number_float()) {
      const double d = j.get<double>(), hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
      if (d >= (std::is_signed_v<T> ? -hi : 0.0) && d < hi && d == std::floor(d)) return void(v = static_cast<T>(d));
    }
    detail::typeMismatch(j.is_number() ? "an integer in range" : "an integer", j);
  }
  static constexpr int width = 1;
  static void toFloats(const T& v, float* f) { f[0] = static_cast<float>(v); }
  static bool fromFloats(T& v, const float* f) {
    // Rounded half away from zero; a value the type cannot hold is refused, never wrapped.
    if (!(std::fabs(f[0]) < 9.2e18f)) return false;
    const long long r = std::llround(f[0]);
    if constexpr (std::is_signed_v<T>) {
      if (r < static_cast<long long>(std::numeric_limits<T>::min()) || r > static_cast<long long>(std::numeric_limits<T>::max()))
        return false;
    } else {
      if (r < 0 || static_cast<unsigned long long>(r) > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
    }
    v = static_cast<T>(r);
    return true;
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr ValueKind kind = ValueKind::Float;
  static Json get(const T& v) { return v; }
  static void set(T& v, const Json& j, FieldContext&) {
    if (!j.is_number()) detail::typeMismatch("a number", j);
    if (!(std::fabs(j.get<double>()) <= static_cast<double>(std::numeric_limits<T>::max())))
      detail::typeMismatch("a number in range", j);
    v = j.get<T>();
  }
  static constexpr int width = 1;
  static void toFloats(const T& v, float* f) { f[0] = static_cast<float>(v); }
  static bool fromFloats(T& v, const float* f) {
    if (!(std::fabs(f[0]) <= std::numeric_limits<float>::max())) return false;
    v = static_cast<T>(f[0]);
    return true;
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr ValueKind kind = ValueKind::Int;
  static Json get(const T& v) { return static_cast<int>(v); }
  static void set(T& v, const Json& j, FieldContext&) {
    if (!j.is_number_integer() || j.get<int64_t>() < std::numeric_limits<int>::min() ||
        (j.is_number_unsigned() ? j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())
                                : j.get<int64_t>() > std::numeric_limits<int>::max()))
      detail::typeMismatch("an integer", j);
    v = static_cast<T>(j.get<int>());
  }
  static constexpr int width = 1;
  static void toFloats(const T& v, float* f) { f[0] = static_cast<float>(static_cast<int>(v)); }
  static bool fromFloats(T& v, const float* f) {
    int i = 0;
    if (!FieldCodec<int>::fromFloats(i, f)) return false;
    v = static_cast<T>(i);
    return true;
  }
};

template <>
struct FieldCodec<bool> {
  static constexpr ValueKind kind = ValueKind::Bool;
  static Json get(const bool& v) { return v; }
  static void set(bool& v, const Json& j, FieldContext&) {
    if (!j.is_boolean()) detail::typeMismatch("true or false", j);
    v = j.get<bool>();
  }
  static constexpr int width = 1;
  static void toFloats(const bool& v, float* f) { f[0] = v ? 1.f : 0.f; }
  static bool fromFloats(bool& v, const float* f) {
    v = f[0] > 0.5f;
    return true;
  }
};

template <>
struct FieldCodec<std::string> {
  static constexpr ValueKind kind = ValueKind::Text;
  static Json get(const std::string& v) { return v; }
  static void set(std::string& v, const Json& j, FieldContext&) {
    if (!j.is_string()) detail::typeMismatch("a text", j);
    v = j.get<std::string>();
  }
};

template <int N>
struct VecCodec {
  template <class V>
  static Json get(const V& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
  template <class V>
  static void set(V& v, const Json& j) {
    if (!j.is_array() || j.size() != static_cast<size_t>(N)) detail::typeMismatch("a vector", j);
    for (int i = 0; i < N; ++i) {
      if (!j[i].is_number() || !(std::fabs(j[i].get<double>()) <= static_cast<double>(std::numeric_limits<float>::max())))
        detail::typeMismatch("a vector of numbers", j);
      v[i] = j[i].get<float>();
    }
  }
  template <class V>
  static void toFloats(const V& v, float* f) {
    for (int i = 0; i < N; ++i) f[i] = v[i];
  }
  template <class V>
  static bool fromFloats(V& v, const float* f) {
    for (int i = 0; i < N; ++i)
      if (!(std::fabs(f[i]) <= std::numeric_limits<float>::max())) return false;
    for (int i = 0; i < N; ++i) v[i] = f[i];
    return true;
  }
};

template <>
struct FieldCodec<Vec2> {
  static constexpr ValueKind kind = ValueKind::Vector;
  static Json get(const Vec2& v) { return VecCodec<2>::get(v); }
  static void set(Vec2& v, const Json& j, FieldContext&) { VecCodec<2>::set(v, j); }
  static constexpr int width = 2;
  static void toFloats(const Vec2& v, float* f) { VecCodec<2>::toFloats(v, f); }
  static bool fromFloats(Vec2& v, const float* f) { return VecCodec<2>::fromFloats(v, f); }
};
template <>
struct FieldCodec<Vec3> {
  static constexpr ValueKind kind = ValueKind::Vector;
  static Json get(const Vec3& v) { return VecCodec<3>::get(v); }
  static void set(Vec3& v, const Json& j, FieldContext&) { VecCodec<3>::set(v, j); }
  static constexpr int width = 3;
  static void toFloats(const Vec3& v, float* f) { VecCodec<3>::toFloats(v, f); }
  static bool fromFloats(Vec3& v, const float* f) { return VecCodec<3>::fromFloats(v, f); }
};
template <>
struct FieldCodec<Vec4> {
  static constexpr ValueKind kind = ValueKind::Vector;
  static Json get(const Vec4& v) { return VecCodec<4>::get(v); }
  static void set(Vec4& v, const Json& j, FieldContext&) { VecCodec<4>::set(v, j); }
  static constexpr int width = 4;
  static void toFloats(const Vec4& v, float* f) { VecCodec<4>::toFloats(v, f); }
  static bool fromFloats(Vec4& v, const float* f) { return VecCodec<4>::fromFloats(v, f); }
};

/// Rotations read back as quaternions [x, y, z, w]; data may give either a quaternion or Euler
/// angles in degrees [x, y, z] (what people write).
template <>
struct FieldCodec<Quat> {
  static constexpr ValueKind kind = ValueKind::Quaternion;
  static Json get(const Quat& q) { return Json::array({q.x, q.y, q.z, q.w}); }
  static void set(Quat& q, const Json& j, FieldContext&) {
    if (j.is_array() && j.size() == 3) {
      Vec3 e;
      VecCodec<3>::set(e, j);
      q = math::euler(e);
      return;
    }
    if (!j.is_array() || j.size() != 4) detail::typeMismatch("a rotation: a quaternion [x, y, z, w] or Euler angles [x, y, z]", j);
    Vec4 v;
    VecCodec<4>::set(v, j);
    const float len = glm::length(v);
    if (!(len > 1e-6f) || !std::isfinite(len)) detail::typeMismatch("a quaternion that is not zero", j);
    v /= len;
    q = Quat(v.w, v.x, v.y, v.z);
  }
  static constexpr int width = 4;
  static void toFloats(const Quat& q, float* f) {
    f[0] = q.x;
    f[1] = q.y;
    f[2] = q.z;
    f[3] = q.w;
  }
  static bool fromFloats(Quat& q, const float* f) {
    Vec4 v;
    if (!VecCodec<4>::fromFloats(v, f)) return false;
    const float len = glm::length(v);
    if (!(len > 1e-6f) || !std::isfinite(len)) return false;
    v /= len;
    q = Quat(v.w, v.x, v.y, v.z);
    return true;
  }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T> || std::is_same_v<T, GameObject>>> {
  static constexpr ValueKind kind = std::is_same_v<T, GameObject> ? ValueKind::ObjectRef : ValueKind::ComponentRef;
  static Json get(const Ref<T>& r) { return detail::objectPath(r.get()); }
  static void set(Ref<T>& r, const Json& j, FieldContext& ctx) {
    if (j.is_null()) {
      r = nullptr;
      return;
    }
    if constexpr (std::is_same_v<T, GameObject>) {
      r = ctx.resolveObject(j);
    } else {
      r = static_cast<T*>(ctx.resolveComponent(j, TypeRegistry::instance().of<T>()));
    }
  }
  static void copy(Ref<T>& dst, const Ref<T>& src, const Remap& remap) { dst = static_cast<T*>(remap(src.get())); }
  static size_t refCount(const Ref<T>&) { return 1; }
  static Object* refAt(const Ref<T>& r, size_t) { return r.get(); }
};

template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static constexpr ValueKind kind = ValueKind::AssetRef;
  static Json get(const std::shared_ptr<T>& a) { return a ? Json(a->path) : Json(nullptr); }
  static void set(std::shared_ptr<T>& a, const Json& j, FieldContext& ctx) {
    if (j.is_null()) {
      a = nullptr;
      return;
    }
    auto loaded = ctx.resolveAsset(j, typeid(T));
    a = std::dynamic_pointer_cast<T>(loaded);
    if (loaded && !a) throw FieldError("asset " + loaded->path + " is not of the expected kind");
  }
  static const Asset* assetAt(const std::shared_ptr<T>& a, size_t) { return a.get(); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  using Elem = FieldCodec<T>;
  static constexpr ValueKind kind = ValueKind::List;
  static Json get(const std::vector<T>& v) {
    Json a = Json::array();
    for (const T& e : v) a.push_back(Elem::get(e));
    return a;
  }
  static void set(std::vector<T>& v, const Json& j, FieldContext& ctx) {
    if (!j.is_array()) detail::typeMismatch("a list", j);
    std::vector<T> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        Elem::set(out[i], j[i], ctx);
      } catch (const FieldError& e) {
        throw FieldError("entry " + std::to_string(i) + ": " + e.what());
      }
    }
    v = std::move(out);
  }
  static void copy(std::vector<T>& dst, const std::vector<T>& src, const Remap& remap) {
    dst = src;
    if constexpr (requires(T& a, const T& b) { Elem::copy(a, b, remap); }) {
      for (size_t i = 0; i < src.size(); ++i) Elem::copy(dst[i], src[i], remap);
    }
  }
  static const Asset* assetAt(const std::vector<T>& v, size_t i)
    requires requires(const T& e) { Elem::assetAt(e, size_t{0}); }
  {
    return i < v.size() ? Elem::assetAt(v[i], 0) : nullptr;
  }
  // Only a list of references holds references: a list of plain values is a plain value.
  static size_t refCount(const std::vector<T>& v)
    requires requires(const T& e) { Elem::refAt(e, size_t{0}); }
  {
    return v.size();
  }
  static Object* refAt(const std::vector<T>& v, size_t i)
    requires requires(const T& e) { Elem::refAt(e, size_t{0}); }
  {
    return i < v.size() ? Elem::refAt(v[i], 0) : nullptr;
  }
};

namespace detail {
template <class Codec, class V>
void fillField(FieldInfo& f, std::function<V*(Component*)> access) {
  f.kind = Codec::kind;
  f.get = [access](const Component* c) { return Codec::get(*access(const_cast<Component*>(c))); };
  f.set = [access](Component* c, const Json& j, FieldContext& ctx) { Codec::set(*access(c), j, ctx); };
  f.copy = [access](Component* dst, const Component* src, const Remap& remap) {
    V& d = *access(dst);
    const V& s = *access(const_cast<Component*>(src));
    if constexpr (requires(V& a, const V& b) { Codec::copy(a, b, remap); }) Codec::copy(d, s, remap);
    else d = s;
  };
  if constexpr (requires(const V& v) { Codec::refAt(v, size_t{0}); }) {
    f.refCount = [access](const Component* c) { return Codec::refCount(*access(const_cast<Component*>(c))); };
    f.refAt = [access](const Component* c, size_t i) { return Codec::refAt(*access(const_cast<Component*>(c)), i); };
  }
  if constexpr (requires(const V& v) { Codec::assetAt(v, size_t{0}); }) {
    f.assetAt = [access](const Component* c, size_t i) { return Codec::assetAt(*access(const_cast<Component*>(c)), i); };
  }
  if constexpr (requires(V& v, const float* in) { Codec::fromFloats(v, in); }) {
    f.width = Codec::width;
    f.slot = [access](Component* c) {
      return FieldSlot{access(c), [](void* place, const float* in) { return Codec::fromFloats(*static_cast<V*>(place), in); },
                       [](const void* place, float* out) { Codec::toFloats(*static_cast<const V*>(place), out); }};
    };
  }
}
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// A field the scene assigns and the simulation reads.
  template <class V>
  TypeBuilder& field(std::string name, V T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    detail::fillField<FieldCodec<V>, V>(f, [member](Component* c) { return &(static_cast<T*>(c)->*member); });
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// A class-wide value (one per engine run), kept in `T::Shared`.
  template <class V, class S>
  TypeBuilder& shared(std::string name, V S::*member) {
    static_assert(std::is_same_v<S, typename T::Shared>, "class-wide values live in T::Shared");
    FieldInfo f;
    f.name = std::move(name);
    f.shared = true;
    detail::fillField<FieldCodec<V>, V>(f, [member](Component* c) {
      return &(T::shared(static_cast<T*>(c)->engine()).*member);
    });
    f.getShared = [member](Engine& e) { return FieldCodec<V>::get(T::shared(e).*member); };
    f.width = 0;  // one per run, not a component's: nothing for a clip to drive
    f.slot = nullptr;
    f.copy = [](Component*, const Component*, const Remap&) {};
    info_.fields.push_back(std::move(f));
    return *this;
  }

  /// A value computed by getter and setter (e.g. a transform's world position). Clips drive it
  /// through the setter; a setter that captures nothing (the usual lambda) is called directly.
  template <class V, class Getter, class Setter>
  TypeBuilder& property(std::string name, Getter getter, Setter setter) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldCodec<V>::kind;
    f.get = [getter](const Component* c) { return FieldCodec<V>::get(getter(*static_cast<const T*>(c))); };
    f.set = [setter](Component* c, const Json& j, FieldContext& ctx) {
      V v{};
      FieldCodec<V>::set(v, j, ctx);
      setter(*static_cast<T*>(c), v);
    };
    f.copy = [](Component*, const Component*, const Remap&) {};  // the underlying fields are copied
    if constexpr (std::is_default_constructible_v<Setter> && requires(V& v, const float* in) { FieldCodec<V>::fromFloats(v, in); }) {
      f.width = FieldCodec<V>::width;
      f.slot = [](Component* c) {
        FieldSlot slot{static_cast<void*>(c), [](void* place, const float* in) {
                         V v{};
                         if (!FieldCodec<V>::fromFloats(v, in)) return false;
                         Setter{}(*static_cast<T*>(static_cast<Component*>(place)), v);
                         return true;
                       }};
        if constexpr (std::is_default_constructible_v<Getter>)
          slot.read = [](const void* place, float* out) {
            const V v = Getter{}(*static_cast<const T*>(static_cast<const Component*>(place)));
            FieldCodec<V>::toFloats(v, out);
          };
        return slot;
      };
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& op(std::string name, void (T::*fn)(), bool isPublic = true) {
    info_.ops.push_back({std::move(name), ArgKind::None, isPublic, [fn](Component* c, const OpArg&) {
                           (static_cast<T*>(c)->*fn)();
                         }});
    return *this;
  }
  TypeBuilder& op(std::string name, void (T::*fn)(int), bool isPublic = true) {
    info_.ops.push_back({std::move(name), ArgKind::Int, isPublic, [fn](Component* c, const OpArg& a) {
                           (static_cast<T*>(c)->*fn)(a.intValue);
                         }});
    return *this;
  }
  TypeBuilder& op(std::string name, void (T::*fn)(std::string), bool isPublic = true) {
    info_.ops.push_back({std::move(name), ArgKind::Text, isPublic, [fn](Component* c, const OpArg& a) {
                           (static_cast<T*>(c)->*fn)(a.text);
                         }});
    return *this;
  }
  /// An operation only the component itself may schedule by name; buttons cannot reach it.
  template <class Fn>
  TypeBuilder& privateOp(std::string name, Fn fn) {
    return op(std::move(name), fn, false);
  }

 private:
  TypeInfo& info_;
};

namespace detail {
template <class T, class Base>
struct Registrar {
  Registrar(const char* name, void (*reflect)(TypeBuilder<T>&)) {
    TypeInfo& info = TypeRegistry::instance().add(name, typeid(T), typeid(Base));
    if constexpr (requires { T::template krvRunsInFrame<T>(); }) info.runsInFrame = T::template krvRunsInFrame<T>();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      info.create = [] { return std::unique_ptr<Component>(new T()); };
    }
    TypeBuilder<T> b(info);
    reflect(b);
  }
};
}  // namespace detail

}  // namespace engine

/// In the class body: gives the component its reflected type.
#define KRV_COMPONENT(Type)                                                                      \
 public:                                                                                         \
  static const ::engine::TypeInfo& staticType() { return ::engine::TypeRegistry::instance().of<Type>(); } \
  const ::engine::TypeInfo& type() const override { return staticType(); }                     \
  static void reflect(::engine::TypeBuilder<Type>& t);                                           \
  template <class Self>                                                                          \
  static constexpr bool krvRunsInFrame() {                                                       \
    using Hook = void (::engine::Component::*)();                                                \
    return !(requires { requires std::is_same_v<decltype(&Self::start), Hook>; } &&              \
             requires { requires std::is_same_v<decltype(&Self::update), Hook>; } &&             \
             requires { requires std::is_same_v<decltype(&Self::lateUpdate), Hook>; });          \
  }                                                                                              \
                                                                                                 \
 private:

/// In the class body, after KRV_COMPONENT: class-wide values live in a nested `struct Shared`,
/// one per engine run. A component reads its own through `shared()`; anyone else names the run.
#define KRV_SHARED(Type)                                                                 \
 public:                                                                                 \
  static Shared& shared(::engine::Engine& e) { return e.sharedValues<Shared>(); }        \
  Shared& shared() const { return engine().sharedValues<Shared>(); }                     \
                                                                                         \
 private:

/// In the source file: registers the type under its own name with its base type.
#define KRV_REGISTER(Type, Base) \
  static const ::engine::detail::Registrar<Type, Base> krvRegistrar_##Type(#Type, &Type::reflect);
