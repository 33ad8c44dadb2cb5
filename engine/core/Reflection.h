// The whole reflection system: each component, asset or record type is registered once, next to
// the type, with the fields a content file may set and the operations callable by name
// (animation events, delayed calls, button bindings, calls from a web page).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Assets.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Component;
class SceneObject;
class Transform;
class LoadContext;
using Json = nlohmann::json;

// Argument of an operation called by name.
struct OpArg {
  enum class Kind { None, Int, Float, String, Bool };
  Kind kind = Kind::None;
  int i = 0;
  float f = 0;
  bool b = false;
  std::string s;
  static OpArg None() { return {}; }
  static OpArg Int(int v) {
    OpArg a;
    a.kind = Kind::Int;
    a.i = v;
    return a;
  }
  static OpArg Float(float v) {
    OpArg a;
    a.kind = Kind::Float;
    a.f = v;
    return a;
  }
  static OpArg Bool(bool v) {
    OpArg a;
    a.kind = Kind::Bool;
    a.b = v;
    return a;
  }
  static OpArg String(std::string v) {
    OpArg a;
    a.kind = Kind::String;
    a.s = std::move(v);
    return a;
  }
};

struct FieldInfo {
  std::string name;
  // Reads the JSON value into the field of `target` (the object the type describes).
  std::function<bool(void* target, const Json& value, LoadContext& ctx)> read;
  // Whether the field holds something (a reference or asset that is not none, a list that is not
  // empty and whose items all are, a fixed array whose items all are); fields of other kinds
  // always hold something.
  std::function<bool(const void* target)> isSet;
  // The type cannot work without it: the content loader leaves out a component, and refuses to
  // load a configuration asset, whose required field is not set (see FORMAT.md).
  bool required = false;
};

namespace detail {
template <class U>
bool IsSet(const U&) {
  return true;
}
template <class U>
bool IsSet(const Ref<U>& r) {
  return r.get() != nullptr;
}
template <class U>
bool IsSet(const std::shared_ptr<U>& p) {
  return p != nullptr;
}
template <class U>
bool IsSet(const std::vector<U>& v) {
  for (const U& item : v)
    if (!IsSet(item)) return false;
  return !v.empty();
}
template <class U, size_t N>
bool IsSet(const std::array<U, N>& a) {
  for (const U& item : a)
    if (!IsSet(item)) return false;
  return true;
}
}  // namespace detail

struct OperationInfo {
  std::string name;
  OpArg::Kind arg = OpArg::Kind::None;
  std::function<void(void* target, const OpArg& arg)> call;
};

// The argument as the operation takes it: a whole number also serves an operation on a float.
inline OpArg ArgumentFor(const OperationInfo& op, OpArg arg) {
  if (op.arg == OpArg::Kind::Float && arg.kind == OpArg::Kind::Int)
    return OpArg::Float(static_cast<float>(arg.i));
  return arg;
}

struct TypeInfo {
  enum class Kind { Component, Asset, Record };
  Kind kind = Kind::Component;
  std::string name;
  std::type_index type = typeid(void);
  int order = 0;  // execution order between component types: lower runs first
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Component types: a new instance. Asset and record types: a new value, type-erased.
  std::function<std::unique_ptr<Component>()> makeComponent;
  std::function<std::shared_ptr<void>()> makeValue;
  // Turns a Component* of this type into the pointer the field readers expect.
  std::function<void*(Component*)> fromComponent;
  // Configuration assets: the Asset base of a value made by makeValue.
  std::function<Asset*(void*)> asAsset;

  const FieldInfo* FindField(std::string_view n) const;
  const OperationInfo* FindOperation(std::string_view n) const;
};

class TypeRegistry final {
 public:
  static TypeInfo& Add(TypeInfo info);
  static const TypeInfo* Find(std::string_view name);
  static const TypeInfo* Find(std::type_index type);
  template <class T>
  static const TypeInfo* Of() {
    return Find(std::type_index(typeid(T)));
  }
};

// A list of calls configured in a content file (object, component type, operation, optional
// argument), plus listeners added at run time. Invoking calls them in the order they were added.
class Event final {
 public:
  struct Call {
    Ref<Component> target;
    std::string op;
    OpArg arg;
  };
  void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners_.clear(); }
  void AddCall(Call c) { calls_.push_back(std::move(c)); }
  void Invoke() const;
  int listenerCount() const { return static_cast<int>(calls_.size() + listeners_.size()); }

 private:
  std::vector<Call> calls_;
  std::vector<std::function<void()>> listeners_;
};

// ---- Field codecs: how a JSON value becomes a field of each kind ----
namespace codec {
// A JSON number that a float can hold; none for anything else (a text, 1e300), whose conversion
// would be undefined.
std::optional<float> AsFloat(const Json& j);
bool Read(const Json& j, bool& v, LoadContext& c);
bool Read(const Json& j, int& v, LoadContext& c);
bool Read(const Json& j, float& v, LoadContext& c);
bool Read(const Json& j, double& v, LoadContext& c);
bool Read(const Json& j, std::string& v, LoadContext& c);
bool Read(const Json& j, Vec2& v, LoadContext& c);
bool Read(const Json& j, Vec3& v, LoadContext& c);
bool Read(const Json& j, Quat& v, LoadContext& c);  // Euler angles in degrees [x, y, z]
bool Read(const Json& j, Color& v, LoadContext& c);
bool Read(const Json& j, AnimationCurve& v, LoadContext& c);
bool Read(const Json& j, Event& v, LoadContext& c);

// Helpers for the templates below, defined where the JSON library is complete.
bool IsArray(const Json& j);
size_t ArraySize(const Json& j);
const Json& ArrayAt(const Json& j, size_t i);
bool IsNull(const Json& j);
void TypeError(LoadContext& c, std::string_view expected);
SceneObject* ResolveObject(const Json& j, LoadContext& c);
Ref<Transform> ResolveTransform(const Json& j, LoadContext& c);
Component* ResolveComponent(const Json& j, LoadContext& c,
                            const std::function<bool(Component*)>& matches,
                            std::string_view typeName);
const std::shared_ptr<LifeToken>& ComponentLife(Component* c);
std::shared_ptr<void> LoadAsset(const Json& j, LoadContext& c, std::type_index type);
bool ReadRecord(const Json& j, void* target, const TypeInfo& info, LoadContext& c);
const TypeInfo* RecordInfo(std::type_index type);
std::string DemangledName(std::type_index type);

template <class T>
bool Read(const Json& j, T& v, LoadContext& c);

template <class T>
bool ReadArrayInto(const Json& j, std::vector<T>& v, LoadContext& c) {
  if (!IsArray(j)) {
    TypeError(c, "an array");
    return false;
  }
  std::vector<T> out(ArraySize(j));
  bool ok = true;
  for (size_t i = 0; i < out.size(); ++i) ok = Read(ArrayAt(j, i), out[i], c) && ok;
  v = std::move(out);
  return ok;
}

template <class T>
struct Codec {
  static bool Read(const Json& j, T& v, LoadContext& c) {
    if constexpr (std::is_enum_v<T>) {
      int i = 0;
      if (!codec::Read(j, i, c)) return false;
      v = static_cast<T>(i);
      return true;
    } else {
      const TypeInfo* info = RecordInfo(typeid(T));
      if (!info) {
        TypeError(c, "a value of a registered type " + DemangledName(typeid(T)));
        return false;
      }
      return ReadRecord(j, &v, *info, c);
    }
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool Read(const Json& j, std::vector<T>& v, LoadContext& c) {
    return ReadArrayInto(j, v, c);
  }
};

template <class T, size_t N>
struct Codec<std::array<T, N>> {
  static bool Read(const Json& j, std::array<T, N>& v, LoadContext& c) {
    std::vector<T> tmp;
    if (!ReadArrayInto(j, tmp, c)) return false;
    if (tmp.size() != N) {
      TypeError(c, "an array of " + std::to_string(N) + " items");
      return false;
    }
    for (size_t i = 0; i < N; ++i) v[i] = std::move(tmp[i]);
    return true;
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static bool Read(const Json& j, std::optional<T>& v, LoadContext& c) {
    if (IsNull(j)) {
      v.reset();
      return true;
    }
    T t{};
    if (!codec::Read(j, t, c)) return false;
    v = std::move(t);
    return true;
  }
};

// References to objects of the same file: "#id". A component-typed reference names the
// object, and takes its first component of the field's type.
template <class T>
struct Codec<Ref<T>> {
  static bool Read(const Json& j, Ref<T>& v, LoadContext& c) {
    if (IsNull(j)) {
      v = nullptr;
      return true;
    }
    if constexpr (std::is_same_v<T, SceneObject>) {
      SceneObject* o = ResolveObject(j, c);
      v = o;
      return o != nullptr;
    } else if constexpr (std::is_same_v<T, Transform>) {
      v = ResolveTransform(j, c);
      return v.get() != nullptr;
    } else {
      Component* comp = ResolveComponent(
          j, c, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; },
          DemangledName(typeid(T)));
      if (!comp) return false;
      v = Ref<T>(dynamic_cast<T*>(comp), ComponentLife(comp));
      return true;
    }
  }
};

// Assets: a resource path; the same path always gives the same object.
template <class T>
struct Codec<std::shared_ptr<T>> {
  static bool Read(const Json& j, std::shared_ptr<T>& v, LoadContext& c) {
    if (IsNull(j)) {
      v.reset();
      return true;
    }
    auto p = LoadAsset(j, c, typeid(T));
    v = std::static_pointer_cast<T>(p);
    return p != nullptr;
  }
};

template <class T>
bool Read(const Json& j, T& v, LoadContext& c) {
  return Codec<T>::Read(j, v, c);
}
}  // namespace codec

// Registration of one type. Example, next to the type:
//   void Board::Reflect(engine::TypeBuilder<Board>& t) {
//     t.Field("initialTimeout", &Board::initialTimeout).Op("HideCards", &Board::HideCards);
//   }
//   engine::RegisterComponent<Board>("Board");
template <class T>
class TypeBuilder final {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class C, class F>
  TypeBuilder& Field(std::string name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>, "field of another type");
    FieldInfo f;
    f.name = std::move(name);
    f.read = [member](void* target, const Json& j, LoadContext& c) {
      T* self = static_cast<T*>(target);
      return codec::Read(j, static_cast<C*>(self)->*member, c);
    };
    f.isSet = [member](const void* target) {
      const T* self = static_cast<const T*>(target);
      return detail::IsSet(static_cast<const C*>(self)->*member);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // Marks the field added last as one the component or asset cannot work without.
  TypeBuilder& Required() {
    if (!info_.fields.empty()) info_.fields.back().required = true;
    return *this;
  }

  template <class C>
  TypeBuilder& Op(std::string name, void (C::*fn)()) {
    info_.operations.push_back({std::move(name), OpArg::Kind::None, [fn](void* t, const OpArg&) {
                                  (static_cast<C*>(static_cast<T*>(t))->*fn)();
                                }});
    return *this;
  }
  template <class C, class A>
  TypeBuilder& Op(std::string name, void (C::*fn)(A)) {
    using D = std::decay_t<A>;
    OpArg::Kind kind;
    if constexpr (std::is_same_v<D, bool>)
      kind = OpArg::Kind::Bool;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
      kind = OpArg::Kind::Int;
    else if constexpr (std::is_floating_point_v<D>)
      kind = OpArg::Kind::Float;
    else
      kind = OpArg::Kind::String;
    info_.operations.push_back({std::move(name), kind, [fn](void* t, const OpArg& a) {
                                  C* self = static_cast<C*>(static_cast<T*>(t));
                                  if constexpr (std::is_same_v<D, bool>)
                                    (self->*fn)(a.b);
                                  else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
                                    (self->*fn)(static_cast<D>(a.i));
                                  else if constexpr (std::is_floating_point_v<D>)
                                    (self->*fn)(static_cast<D>(a.f));
                                  else
                                    (self->*fn)(a.s);
                                }});
    return *this;
  }
  // Inherits the fields and operations of a registered base type.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* base = TypeRegistry::Of<B>();
    if (!base) return *this;
    for (const FieldInfo& f : base->fields) {
      FieldInfo copy = f;
      copy.read = [r = f.read](void* t, const Json& j, LoadContext& c) {
        return r(static_cast<B*>(static_cast<T*>(t)), j, c);
      };
      copy.isSet = [s = f.isSet](const void* t) {
        return s(static_cast<const B*>(static_cast<const T*>(t)));
      };
      info_.fields.push_back(std::move(copy));
    }
    for (const OperationInfo& o : base->operations)
      info_.operations.push_back({o.name, o.arg, [call = o.call](void* t, const OpArg& a) {
                                    call(static_cast<B*>(static_cast<T*>(t)), a);
                                  }});
    return *this;
  }
  TypeBuilder& Order(int order) {
    info_.order = order;
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T>
concept Reflectable = requires(TypeBuilder<T>& b) {
  T::Reflect(b);
};

// Registers a component type once (a second call is harmless). Types with a static
// `Reflect(TypeBuilder<T>&)` get their fields and operations from it.
template <class T>
const TypeInfo& RegisterComponent(std::string name) {
  if (const TypeInfo* existing = TypeRegistry::Of<T>()) return *existing;
  TypeInfo info;
  info.kind = TypeInfo::Kind::Component;
  info.name = std::move(name);
  info.type = typeid(T);
  if constexpr (!std::is_abstract_v<T>)
    info.makeComponent = [] { return std::unique_ptr<Component>(new T()); };
  info.fromComponent = [](Component* c) -> void* { return static_cast<T*>(c); };
  TypeBuilder<T> b(info);
  if constexpr (Reflectable<T>) T::Reflect(b);
  return TypeRegistry::Add(std::move(info));
}

// Registers a configuration asset type (loaded from a JSON file) or a record type (a value
// nested in other fields).
template <class T>
const TypeInfo& RegisterValueType(std::string name, TypeInfo::Kind kind) {
  if (const TypeInfo* existing = TypeRegistry::Of<T>()) return *existing;
  TypeInfo info;
  info.kind = kind;
  info.name = std::move(name);
  info.type = typeid(T);
  info.makeValue = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
  if constexpr (std::is_base_of_v<Asset, T>)
    info.asAsset = [](void* v) -> Asset* { return static_cast<T*>(v); };
  TypeBuilder<T> b(info);
  if constexpr (Reflectable<T>) T::Reflect(b);
  return TypeRegistry::Add(std::move(info));
}
template <class T>
const TypeInfo& RegisterAsset(std::string name) {
  return RegisterValueType<T>(std::move(name), TypeInfo::Kind::Asset);
}
template <class T>
const TypeInfo& RegisterRecord(std::string name) {
  return RegisterValueType<T>(std::move(name), TypeInfo::Kind::Record);
}

}  // namespace engine
