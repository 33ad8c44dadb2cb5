// Reading animation clips from JSON: tracks by object path, curves, sprite keys and events.
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/draw/Texture.h"

namespace engine {

namespace {

using codec::AsFloat;

// "" or names joined by single slashes; "/a", "a/" and "a//b" name nothing.
bool ValidPath(std::string_view p) {
  // The empty path has to be let through before the next line, because front() and back() are
  // undefined on an empty view.
  if (p.empty()) return true;
  if (p.front() == '/' || p.back() == '/') return false;
  return p.find("//") == std::string_view::npos;
}

// Pushes a field name for the errors of one scope and pops it again.
bool ReadCurve(const Json& j, std::optional<AnimationCurve>& out, LoadContext& ctx) {
  // The curve is read into a local, so `out` changes only on success: a curve that fails to read,
  // or has no keys, leaves the slot empty. LastTime relies on this, since it takes keys().back()
  // of every curve that is set.
  AnimationCurve curve;
  if (!codec::Read(j, curve, ctx)) return false;
  if (curve.length() == 0) {
    ctx.Error("a curve needs at least one key");
    return false;
  }
  out = std::move(curve);
  return true;
}

// An object of curves by component name ({"x": curve, "z": curve}); `slots` pairs each name
// with the curve it fills.
void ReadCurves(
    const Json& j,
    std::initializer_list<std::pair<std::string_view, std::optional<AnimationCurve>*>> slots,
    std::string_view names, LoadContext& ctx) {
  if (!j.is_object()) return ctx.Error("expected an object of curves by " + std::string(names));
  for (auto it = j.begin(); it != j.end(); ++it) {
    // The scope lasts for one pass of the loop, so an error inside a curve is reported under its
    // component, and the name is gone before the next one is read.
    FieldScope s(ctx, it.key());
    std::optional<AnimationCurve>* slot = nullptr;
    for (const auto& [name, curve] : slots)
      if (name == it.key()) slot = curve;
    if (slot)
      ReadCurve(it.value(), *slot, ctx);
    else
      ctx.Error("unknown component (" + std::string(names) + ")");
  }
}

// The slots point straight into `out`, so a component the file leaves out stays an empty optional,
// which is distinct from a curve that holds 0.
void ReadVec3Curves(const Json& j, Vec3Curves& out, LoadContext& ctx) {
  ReadCurves(j, {{"x", &out.x}, {"y", &out.y}, {"z", &out.z}}, "x, y or z", ctx);
}

void ReadColorCurves(const Json& j, ColorCurves& out, LoadContext& ctx) {
  ReadCurves(j, {{"r", &out.r}, {"g", &out.g}, {"b", &out.b}, {"a", &out.a}}, "r, g, b or a", ctx);
}

void ReadSpriteKeys(const Json& j, std::vector<SpriteKey>& out, LoadContext& ctx) {
  if (!j.is_array())
    return ctx.Error("expected a list of keys {\"time\": t, \"sprite\": \"path\"}");
  for (size_t i = 0; i < j.size(); ++i) {
    FieldScope s(ctx, "[" + std::to_string(i) + "]");
    const Json& k = j[i];
    // The order of these tests matters: operator[] on a const Json is undefined for a missing key,
    // so contains() must come before each lookup.
    if (!k.is_object() || !k.contains("time") || !AsFloat(k["time"]) || !k.contains("sprite")) {
      ctx.Error("expected a key {\"time\": t, \"sprite\": \"path\"}");
      // Only the faulty key is dropped; the rest of the list is still read.
      continue;
    }
    SpriteKey key;
    key.time = *AsFloat(k["time"]);
    FieldScope field(ctx, "sprite");
    // An empty sprite (null) is allowed: the renderer shows nothing from then on.
    if (!codec::Read(k["sprite"], key.sprite, ctx)) continue;
    out.push_back(std::move(key));
  }
  // LastTime takes the final element as the latest, so the keys must be in time order whatever
  // their order in the file. The sort is stable, so keys with the same time keep their file order.
  std::stable_sort(out.begin(), out.end(),
                   [](const SpriteKey& a, const SpriteKey& b) { return a.time < b.time; });
}

void ReadTrack(const Json& j, ClipTrack& track, LoadContext& ctx) {
  if (!j.is_object()) return ctx.Error("expected an object of properties");
  for (auto it = j.begin(); it != j.end(); ++it) {
    FieldScope s(ctx, it.key());
    const std::string& prop = it.key();
    if (prop == "localPosition") {
      ReadVec3Curves(it.value(), track.localPosition, ctx);
    } else if (prop == "localEulerAngles") {
      ReadVec3Curves(it.value(), track.localEulerAngles, ctx);
    } else if (prop == "localScale") {
      ReadVec3Curves(it.value(), track.localScale, ctx);
    } else if (prop == "color") {
      ReadColorCurves(it.value(), track.color, ctx);
    } else if (prop == "sprite") {
      ReadSpriteKeys(it.value(), track.sprites, ctx);
    } else {
      ctx.Error("unknown property (localPosition, localEulerAngles, localScale, color or sprite)");
    }
  }
}

bool ReadEvent(const Json& j, ClipEvent& e, LoadContext& ctx) {
  if (!j.is_object() || !j.contains("time") || !AsFloat(j["time"]) || !j.contains("op") ||
      !j["op"].is_string() || j["op"].get_ref<const std::string&>().empty()) {
    ctx.Error("expected an event {\"time\": t, \"op\": \"Operation\", \"arg\": value}");
    return false;
  }
  e.time = *AsFloat(j["time"]);
  // Written as a negation so that a NaN, which fails every comparison, would be refused along with
  // negative times; 0 is accepted.
  if (!(e.time >= 0)) {
    ctx.Error("an event's time cannot be negative");
    return false;
  }
  e.op = j["op"].get<std::string>();
  // The argument is optional, and without it e.arg keeps its default. Whole numbers are tried as
  // Int first: 2 becomes an Int and 2.0 a Float, while 3000000000 exceeds the int range and goes
  // on to the Float test instead of being cut down.
  if (auto a = j.find("arg"); a != j.end()) {
    if (a->is_boolean()) {
      e.arg = OpArg::Bool(a->get<bool>());
    } else if (a->is_number_integer() &&
               std::fabs(a->get<double>()) <= std::numeric_limits<int>::max()) {
      e.arg = OpArg::Int(a->get<int>());
    } else if (AsFloat(*a)) {
      e.arg = OpArg::Float(*AsFloat(*a));
    } else if (a->is_string()) {
      e.arg = OpArg::String(a->get<std::string>());
    } else {
      ctx.Error("an event's argument is a number, a text or true/false");
      return false;
    }
  }
  return true;
}

float LastTime(const std::optional<AnimationCurve>& c) { return c ? c->keys().back().time : 0.0f; }

float LastTime(const ClipTrack& t) {
  // Starting from 0 gives a track without keys a length of 0, and keeps the result from ever being
  // negative.
  float last = 0;
  for (const Vec3Curves* v : {&t.localPosition, &t.localEulerAngles, &t.localScale})
    last = std::max({last, LastTime(v->x), LastTime(v->y), LastTime(v->z)});
  last = std::max(
      {last, LastTime(t.color.r), LastTime(t.color.g), LastTime(t.color.b), LastTime(t.color.a)});
  if (!t.sprites.empty()) last = std::max(last, t.sprites.back().time);
  return last;
}

}  // namespace

// Returns null only when ParseAssetFile refuses the text, and `error` is passed to that call
// alone. Later problems are reported through the LoadContext; the part concerned is skipped and
// the clip is still returned.
std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& path,
                                                    std::string* error) {
  Json j;
  if (!ParseAssetFile(text, "AnimationClip", j, error)) return nullptr;
  auto clip = std::make_shared<AnimationClip>();
  clip->path_ = path;
  clip->name_ = AssetNameFromPath(path);
  LoadContext ctx(path);

  // Stays empty if the length is missing or invalid, so that it is then derived from the content;
  // an explicit 0 is kept as a real length.
  std::optional<float> length;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    FieldScope s(ctx, key);
    if (key == "type") continue;
    if (key == "length") {
      if (auto f = AsFloat(v); f && *f >= 0)
        length = *f;
      else
        ctx.Error("expected a length in seconds, 0 or more");
    } else if (key == "loop") {
      codec::Read(v, clip->loop_, ctx);
    } else if (key == "tracks") {
      if (!v.is_object()) {
        ctx.Error("expected an object of tracks by object path");
        continue;
      }
      for (auto t = v.begin(); t != v.end(); ++t) {
        FieldScope track(ctx, "\"" + t.key() + "\"");
        if (!ValidPath(t.key())) {
          ctx.Error("an object path is \"\" or names joined by single slashes");
          continue;
        }
        ClipTrack ct;
        ct.path = t.key();
        ReadTrack(t.value(), ct, ctx);
        // The track is added even if some of its properties failed to read, with those left unset.
        clip->tracks_.push_back(std::move(ct));
      }
    } else if (key == "events") {
      if (!v.is_array()) {
        ctx.Error("expected a list of events");
        continue;
      }
      for (size_t i = 0; i < v.size(); ++i) {
        FieldScope e(ctx, "[" + std::to_string(i) + "]");
        ClipEvent ev;
        if (ReadEvent(v[i], ev, ctx)) clip->events_.push_back(std::move(ev));
      }
    } else {
      ctx.Error("unknown key (type, length, loop, tracks or events)");
    }
  }

  // Both branches below need this order: one erases the late events as a single tail, the other
  // takes back() as the last event. Events at the same time keep their file order.
  std::stable_sort(clip->events_.begin(), clip->events_.end(),
                   [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  if (length) {
    clip->length_ = *length;
    // Playback never passes the end of the clip, so an event after it could never fire.
    auto late = std::find_if(clip->events_.begin(), clip->events_.end(),
                             [&](const ClipEvent& e) { return e.time > *length; });
    // Reported before the erase, which destroys these events. With a length of 2 and events at
    // 0.5, 2 and 2.5, only the last is dropped, as an event exactly at the end counts as inside.
    // Curve and sprite keys past the length are left in place.
    for (auto it = late; it != clip->events_.end(); ++it)
      ctx.Error(Format("the event '{0}' at {1} s lies after the clip's end ({2} s)", it->op,
                       it->time, *length));
    clip->events_.erase(late, clip->events_.end());
  } else {
    // The length is the latest time found anywhere: a curve ending at 1.5, a sprite key at 2 and
    // an event at 2.4 give 2.4. A clip with no keys and no events gets 0.
    float last = 0;
    for (const ClipTrack& t : clip->tracks_) last = std::max(last, LastTime(t));
    if (!clip->events_.empty()) last = std::max(last, clip->events_.back().time);
    clip->length_ = last;
  }
  // A loop of no length would pass its start endlessly in every update.
  if (clip->loop_ && !(clip->length_ > 0)) {
    // The scope of the "loop" key ended with the reading loop, so it is opened again for this
    // error. The check has to wait until here because the length may be derived from tracks and
    // events.
    FieldScope s(ctx, "loop");
    ctx.Error("a looping clip needs a length above 0 s; it plays once");
    clip->loop_ = false;
  }
  return clip;
}

}  // namespace engine
