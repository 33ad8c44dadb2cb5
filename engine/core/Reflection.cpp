// The type registry, configured events, and the codecs that turn JSON values into fields.
#include "engine/core/Reflection.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Keeps one process-wide table of registered types and uses it to fill fields from JSON and to
// find operations by name. ReadRecord matches each key to a FieldInfo, whose reader leads to the
// Read overloads or, for references and assets, to the Resolve functions and LoadAsset. A rejected
// value is reported to the LoadContext and answered with false or null; records and event lists
// then carry on, so one load can report several mistakes. Types must be registered before content
// using them is read, since lookups see only what Add has stored.
struct Registry {
  std::deque<TypeInfo> types;  // stable addresses
  // The transparent comparator lets Find search with a string_view without building a std::string.
  std::map<std::string, TypeInfo*, std::less<>> byName;
  std::map<std::type_index, TypeInfo*> byType;
};
Registry& Reg() {
  // Built on the first call, so a type can be registered from a static initialiser in another
  // file, whatever order those run in.
  static Registry r;
  return r;
}
}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
  for (const auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

TypeInfo& TypeRegistry::Add(TypeInfo info) {
  Registry& r = Reg();
  // The first registration of a type wins: a later one is dropped and the existing entry returned,
  // so pointers already handed out keep describing the same data.
  if (auto it = r.byType.find(info.type); it != r.byType.end()) return *it->second;
  r.types.push_back(std::move(info));
  TypeInfo* t = &r.types.back();
  // Names need to be unique across types, because a second type with the same name takes over this
  // entry.
  r.byName[t->name] = t;
  r.byType[t->type] = t;
  return *t;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto& m = Reg().byName;
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
  auto& m = Reg().byType;
  auto it = m.find(type);
  return it == m.end() ? nullptr : it->second;
}

void Event::Invoke() const {
  // Copies, so that a listener may change the event while it runs.
  auto calls = calls_;
  auto listeners = listeners_;
  for (const Call& c : calls)
    if (Component* t = c.target.get()) t->CallOperation(c.op, c.arg);
  for (const auto& l : listeners)
    if (l) l();
}

namespace codec {

namespace {
bool Number(const Json& j, double& out) {
  if (!j.is_number()) return false;
  out = j.get<double>();
  return std::isfinite(out);
}
}  // namespace

std::optional<float> AsFloat(const Json& j) {
  double d;
  // The range is checked while the value is still a double, because narrowing one beyond float's
  // range is undefined. 1e300 therefore gives none.
  if (!Number(j, d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return std::nullopt;
  return static_cast<float>(d);
}

namespace {
bool FloatNumber(const Json& j, float& out) {
  std::optional<float> f = AsFloat(j);
  if (f) out = *f;
  return f.has_value();
}
bool Numbers(const Json& j, float* out, size_t minCount, size_t maxCount) {
  // The size check also protects out, which must have room for maxCount values. Entries beyond the
  // array's end keep the caller's defaults, and a failure midway can leave earlier ones written,
  // so callers pass a local buffer.
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
  for (size_t i = 0; i < j.size(); ++i)
    if (!FloatNumber(j[i], out[i])) return false;
  return true;
}
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void TypeError(LoadContext& c, std::string_view expected) {
  c.Error(std::string("expected ") + std::string(expected));
}

bool Read(const Json& j, bool& v, LoadContext& c) {
  if (!j.is_boolean()) return TypeError(c, "true or false"), false;
  v = j.get<bool>();
  return true;
}

bool Read(const Json& j, int& v, LoadContext& c) {
  // Going through double lets 3.0 pass as 3 while 3.5 is refused. A double holds every 32-bit int
  // exactly, so both limits compare without rounding.
  double d;
  // The range first: converting a number beyond any integer type is undefined.
  if (!Number(j, d) || !(d >= -2147483648.0 && d <= 2147483647.0) || d != std::trunc(d))
    return TypeError(c, "a whole number"), false;
  v = static_cast<int>(d);
  return true;
}

bool Read(const Json& j, float& v, LoadContext& c) {
  if (!FloatNumber(j, v)) return TypeError(c, "a number"), false;
  return true;
}

bool Read(const Json& j, double& v, LoadContext& c) {
  if (!Number(j, v)) return TypeError(c, "a number"), false;
  return true;
}

bool Read(const Json& j, std::string& v, LoadContext& c) {
  if (!j.is_string()) return TypeError(c, "a text"), false;
  v = j.get<std::string>();
  return true;
}

bool Read(const Json& j, Vec2& v, LoadContext& c) {
  float f[2] = {0, 0};
  if (!Numbers(j, f, 2, 2)) return TypeError(c, "[x, y]"), false;
  v = {f[0], f[1]};
  return true;
}

bool Read(const Json& j, Vec3& v, LoadContext& c) {
  float f[3] = {0, 0, 0};
  // Two numbers are enough: [4, 5] gives (4, 5, 0), as z keeps its zero from the buffer.
  if (!Numbers(j, f, 2, 3)) return TypeError(c, "[x, y, z]"), false;
  v = {f[0], f[1], f[2]};
  return true;
}

bool Read(const Json& j, Quat& v, LoadContext& c) {
  float f[3] = {0, 0, 0};
  if (!Numbers(j, f, 3, 3)) return TypeError(c, "Euler angles in degrees [x, y, z]"), false;
  v = Quat::Euler(f[0], f[1], f[2]);
  return true;
}

bool Read(const Json& j, Color& v, LoadContext& c) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float ch[4] = {0, 0, 0, 1};
      bool ok = true;
      // Each pass takes the two digits after position i, skipping the '#'. In "#ff8000", i = 0
      // reads "ff" as 255 / 255 = 1 and i = 2 reads "80" as 128 / 255, about 0.502. Seven
      // characters stop after blue, leaving alpha at 1.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
          ok = false;
        else
          ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        v = {ch[0], ch[1], ch[2], ch[3]};
        return true;
      }
    }
    return TypeError(c, "a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]"), false;
  }
  float f[4] = {0, 0, 0, 1};
  if (!Numbers(j, f, 3, 4)) return TypeError(c, "a colour [r, g, b, a]"), false;
  v = {f[0], f[1], f[2], f[3]};
  return true;
}

bool Read(const Json& j, AnimationCurve& v, LoadContext& c) {
  if (!j.is_array())
    return TypeError(c, "a list of keys [time, value, inTangent, outTangent]"), false;
  // Keys are gathered apart from v, so a bad key leaves the existing curve untouched. Tangents
  // left out are 0.
  std::vector<Keyframe> keys;
  for (const Json& k : j) {
    float f[4] = {0, 0, 0, 0};
    if (!Numbers(k, f, 2, 4))
      return TypeError(c, "a key [time, value, inTangent, outTangent]"), false;
    keys.push_back({f[0], f[1], f[2], f[3]});
  }
  v = AnimationCurve(std::move(keys));
  return true;
}

bool Read(const Json& j, Event& v, LoadContext& c) {
  if (!j.is_array())
    return TypeError(c, "a list of calls {\"target\", \"component\", \"op\"}"), false;
  // A bad call is reported and left out while the good ones around it are still added, so v may
  // have gained calls even when the result is false. Calls are appended to those v already holds.
  bool ok = true;
  for (const Json& call : j) {
    if (!call.is_object() || !call.contains("target") || !call.contains("op") ||
        !call["op"].is_string()) {
      TypeError(c, "a call {\"target\": \"#id\", \"component\": \"Type\", \"op\": \"Name\"}");
      ok = false;
      continue;
    }
    SceneObject* o = ResolveObject(call["target"], c);
    if (!o) {
      ok = false;
      continue;
    }
    const std::string op = call["op"].get<std::string>();
    Component* target = nullptr;
    std::string typeName = call.contains("component") && call["component"].is_string()
                               ? call["component"].get<std::string>()
                               : "";
    // Takes the first component, in the object's order, that has the operation and, if a type was
    // named, exactly that registered name. Unregistered component types cannot match.
    for (const auto& comp : o->components()) {
      const TypeInfo* t = comp->type();
      if (!t) continue;
      if ((typeName.empty() || t->name == typeName) && t->FindOperation(op)) {
        target = comp.get();
        break;
      }
    }
    if (!target) {
      c.Error("object '" + o->name() + "' has no component " +
              (typeName.empty() ? "" : "'" + typeName + "' ") + "with the operation '" + op + "'");
      ok = false;
      continue;
    }
    OpArg arg;
    if (auto it = call.find("arg"); it != call.end()) {
      if (it->is_boolean())
        arg = OpArg::Bool(it->get<bool>());
      else if (int i = 0; it->is_number_integer()) {
        if (!Read(*it, i, c)) {  // beyond an int: said, and the call is left out
          ok = false;
          continue;
        }
        arg = OpArg::Int(i);
      } else if (float f = 0; FloatNumber(*it, f))
        arg = OpArg::Float(f);
      else if (it->is_string())
        arg = OpArg::String(it->get<std::string>());
    }
    const OperationInfo* info = target->type()->FindOperation(op);
    // Converts before comparing kinds, so "arg": 3 reaches an operation on a float as 3.0. The
    // reverse is refused: 3.0 does not serve an operation on an int.
    arg = ArgumentFor(*info, arg);
    if (info->arg != arg.kind) {
      c.Error("operation '" + op + "' needs " +
              (info->arg == OpArg::Kind::None ? "no argument" : "an argument of another kind"));
      ok = false;
      continue;
    }
    v.AddCall({Ref<Component>(target), op, arg});
  }
  return ok;
}

bool IsArray(const Json& j) { return j.is_array(); }
size_t ArraySize(const Json& j) { return j.size(); }
const Json& ArrayAt(const Json& j, size_t i) { return j[i]; }
bool IsNull(const Json& j) { return j.is_null(); }

SceneObject* ResolveObject(const Json& j, LoadContext& c) {
  // The emptiness test must come before the look at the first character, and the string test
  // before both, since get_ref throws on another type.
  if (!j.is_string() || j.get_ref<const std::string&>().empty() ||
      j.get_ref<const std::string&>()[0] != '#') {
    TypeError(c, "a reference \"#id\"");
    return nullptr;
  }
  std::string_view id = std::string_view(j.get_ref<const std::string&>()).substr(1);
  auto it = c.ids().find(id);
  if (it == c.ids().end()) {
    c.Error("reference to nothing: no object with id '" + std::string(id) + "'");
    return nullptr;
  }
  return it->second;
}

Ref<Transform> ResolveTransform(const Json& j, LoadContext& c) {
  SceneObject* o = ResolveObject(j, c);
  if (!o) return nullptr;
  // A transform lives as long as its scene object, so the reference shares that object's life
  // token.
  return Ref<Transform>(&o->transform(), o->life());
}

Component* ResolveComponent(const Json& j, LoadContext& c,
                            const std::function<bool(Component*)>& matches,
                            std::string_view typeName) {
  SceneObject* o = ResolveObject(j, c);
  if (!o) return nullptr;
  for (const auto& comp : o->components())
    if (matches(comp.get())) return comp.get();
  c.Error("object '" + o->name() + "' has no component of type " + std::string(typeName));
  return nullptr;
}

// Lets the Ref codec in the header, where Component is only declared, reach the token. The Ref can
// then point at an interface that has no token of its own.
const std::shared_ptr<LifeToken>& ComponentLife(Component* comp) { return comp->life(); }

std::shared_ptr<void> LoadAsset(const Json& j, LoadContext& c, std::type_index type) {
  const Json* options = nullptr;
  std::string path;
  if (j.is_string()) {
    path = j.get<std::string>();
  } else if (j.is_object() && j.contains("path") && j["path"].is_string()) {
    path = j["path"].get<std::string>();
    // Passes on the whole object, so settings beside "path" reach the asset store. The pointer
    // borrows j and is valid only as long as j is.
    options = &j;
  } else {
    TypeError(c, "an asset path or {\"path\": ...}");
    return nullptr;
  }
  std::string error;
  // The codec casts the untyped result straight to the field's type, so the type passed here must
  // be the one the caller casts to.
  auto asset = AssetStore::LoadUntyped(path, type, &error, options);
  if (!asset) c.Error("cannot load '" + path + "': " + error);
  return asset;
}

const TypeInfo* RecordInfo(std::type_index type) {
  const TypeInfo* t = TypeRegistry::Find(type);
  // Components are excluded because their readers need the pointer made by fromComponent, while
  // the codec passes the address of the value itself.
  return t && t->kind != TypeInfo::Kind::Component ? t : nullptr;
}

// target must point to an object of the type info describes, as the readers cast it unchecked.
// Fields whose keys are absent keep their values.
bool ReadRecord(const Json& j, void* target, const TypeInfo& info, LoadContext& c) {
  if (!j.is_object()) return TypeError(c, "an object with the fields of " + info.name), false;
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    c.PushField(it.key());
    const FieldInfo* f = info.FindField(it.key());
    if (!f) {
      c.Error("unknown field of " + info.name);
      ok = false;
    } else {
      // The read stands before && ok so that it still runs after an earlier field has failed.
      ok = f->read(target, it.value(), c) && ok;
    }
    // Runs for unknown keys too, keeping each PushField paired with a pop.
    c.PopField();
  }
  return ok;
}

std::string DemangledName(std::type_index type) {
  if (const TypeInfo* t = TypeRegistry::Find(type)) return t->name;
#ifdef __EMSCRIPTEN__
  // The browser build does without the demangler (some 15 KB of its download); its
  // messages name an unregistered type by its mangled name.
  return type.name();
#else
  int status = 0;
  char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string s = status == 0 && d ? d : type.name();
  // The demangler allocates its result with malloc, so it is freed here once copied; freeing null
  // after a failure does nothing.
  std::free(d);
  return s;
#endif
}

}  // namespace codec
}  // namespace engine
