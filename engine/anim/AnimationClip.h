// Animation clips: keyframed transform, colour and sprite tracks of an object and its
// descendants, plus events that call operations by name; read from JSON (see FORMAT.md here).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Reflection.h"

namespace engine {

struct Sprite;

// Curves of up to three components of a vector; a missing curve leaves that component alone.
struct Vec3Curves {
  std::optional<AnimationCurve> x, y, z;
  bool any() const { return x || y || z; }
};

// Curves of the channels of a sprite renderer's colour.
struct ColorCurves {
  std::optional<AnimationCurve> r, g, b, a;
  bool any() const { return r || g || b || a; }
};

// A sprite swap: from `time` on, until the next key, the renderer shows `sprite`.
struct SpriteKey {
  float time = 0;
  std::shared_ptr<Sprite> sprite;
};

// Everything a clip animates on one object, found by its path from the animated object: ""
// is the object itself, "Paw/Pad" the child "Pad" of its child "Paw" (first match by name).
struct ClipTrack {
  std::string path;
  Vec3Curves localPosition;
  Vec3Curves localEulerAngles;  // degrees
  Vec3Curves localScale;
  ColorCurves color;               // of the object's SpriteRenderer
  std::vector<SpriteKey> sprites;  // in time order; step, never blended
};

// Calls the operation `op` (with `arg` when it has one) on every component of the animated
// object that has it, when playback passes `time`.
struct ClipEvent {
  float time = 0;
  std::string op;
  OpArg arg;
};

class AnimationClip final {
 public:
  // Reads a clip file. Null (with the reason in *error) only when the text is not a JSON object
  // or names another type; a bad track, key or event is logged as a content error naming the
  // file and skipped.
  static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& path,
                                              std::string* error = nullptr);

  // The file name without folder and extension, and the resource path.
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  // Seconds; the last key or event when the file does not give it.
  float length() const { return length_; }
  // A looping clip starts over at its end; a clip of length 0 never loops.
  bool loop() const { return loop_ && length_ > 0; }
  const std::vector<ClipTrack>& tracks() const { return tracks_; }
  // In time order (file order among equal times).
  const std::vector<ClipEvent>& events() const { return events_; }

 private:
  std::string name_, path_;
  float length_ = 0;
  bool loop_ = false;
  std::vector<ClipTrack> tracks_;
  std::vector<ClipEvent> events_;
};

}  // namespace engine
