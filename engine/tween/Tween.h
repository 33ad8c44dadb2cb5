// Tweens: values animated over time through getter and setter functions, punches, sequences, and
// the manager that advances them once per frame.
//
// A tween knows nothing of scene objects. It reads and writes its value through the two functions
// it is given, and carries a target key (any address, usually the transform or widget whose value
// it animates) that answers "is this target tweening" and "stop the tweens of this target".
// Whoever captures an object in a getter or setter kills that object's tweens before the object
// goes away.
//
// Timing, in one place:
// - Every Update advances each tween by the frame's game delta, or by the real delta after
//   SetUpdate(true); the first Update after a tween is made advances it by a whole frame as well.
// - A tween waits its delay, then reads its start value (unless From gave one), and from then on
//   sets eased values; on the Update that reaches the end it sets the exact end value and then
//   calls OnComplete. A tween of duration 0 completes on the next Update.
// - Tweens and sequences update in the order they were made; a tween inside a sequence updates at
//   its sequence's place. Tweens made during an Update (say, in an OnComplete) first move on the
//   next Update.
// - Killing stops without completing: no OnComplete, and the value stays where it is. Killing,
//   starting or completing anything from inside a callback is safe.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

namespace engine {

namespace detail {
struct TweenRecord;
class TweenDriver;
enum class SequenceOp { Interval, Append, Join, Insert, Callback };
}  // namespace detail

class TweenManager;
class Sequence;

struct TweenSettings {
  // The ease of every tween made without SetEase; read when the tween is made, so changing it does
  // not touch tweens already running. Punches do not use it (see TweenManager::Punch).
  static inline Ease defaultEase = Ease::OutQuad;
};

// A handle on one tween. Copies refer to the same tween; an empty handle, or one whose tween has
// completed or been killed or whose manager is gone, ignores every call and is not active.
// The settings are meant to be given right after the tween is made, before it first moves.
class Tween {
 public:
  Tween() = default;

  Tween& SetEase(Ease ease);
  // Seconds to wait before starting; ignored (with a warning) once the tween has begun to move.
  Tween& SetDelay(float seconds);
  // true: advance in real time, unaffected by the time scale. Inside a sequence the sequence's
  // own setting counts instead.
  Tween& SetUpdate(bool realTime);
  // Rounds float and vector values (and punched values) to whole units; off unless asked for.
  // Colours and rotations are never rounded.
  Tween& SetSnapping(bool snap);
  // Called once, after the end value has been set. Not called when the tween is killed.
  Tween& OnComplete(std::function<void()> callback);

  void Kill();
  // Waiting for its delay or running.
  bool IsActive() const;
  const void* target() const;

 protected:
  explicit Tween(std::shared_ptr<detail::TweenRecord> record) : record_(std::move(record)) {}
  std::weak_ptr<detail::TweenRecord> record_;

  friend class TweenManager;
  friend class Sequence;
};

namespace detail {
void SetTweenFrom(const std::weak_ptr<TweenRecord>& record, float value);
void SetTweenFrom(const std::weak_ptr<TweenRecord>& record, Vec3 value);
void SetTweenFrom(const std::weak_ptr<TweenRecord>& record, Color value);
void SetTweenFrom(const std::weak_ptr<TweenRecord>& record, Quat value);
}  // namespace detail

// A tween of a value of type T (float, Vec3, Color or Quat), with the one setting that needs
// the type.
template <class T>
class ValueTween final : public Tween {
 public:
  ValueTween() = default;

  ValueTween& SetEase(Ease ease) { return Self(Tween::SetEase(ease)); }
  ValueTween& SetDelay(float seconds) { return Self(Tween::SetDelay(seconds)); }
  ValueTween& SetUpdate(bool realTime) { return Self(Tween::SetUpdate(realTime)); }
  ValueTween& SetSnapping(bool snap) { return Self(Tween::SetSnapping(snap)); }
  ValueTween& OnComplete(std::function<void()> callback) {
    return Self(Tween::OnComplete(std::move(callback)));
  }
  // Starts from this value instead of the one read at the start, and sets it at once, so that
  // it shows during the delay too.
  ValueTween& From(T value) {
    detail::SetTweenFrom(record_, value);
    return *this;
  }

 private:
  explicit ValueTween(std::shared_ptr<detail::TweenRecord> record) : Tween(std::move(record)) {}
  ValueTween& Self(Tween&) { return *this; }

  friend class TweenManager;
};

// A handle on a timeline of tweens, intervals and callbacks. Everything is added before the
// sequence first moves (additions after that are ignored with a warning), and its layout is fixed
// then, so settings given to its tweens after adding them still count. The sequence's targets
// are the targets of all its tweens: IsTweening and Kill by any of them take the whole sequence.
class Sequence final {
 public:
  Sequence() = default;

  // Adds a pause at the end.
  Sequence& AppendInterval(float seconds);
  // Adds a tween at the end; its delay counts as part of its length. The tween must be new (not
  // yet moved) and in no other sequence; from then on the sequence drives it.
  Sequence& Append(const Tween& tween);
  // Adds a tween that starts together with the item added last.
  Sequence& Join(const Tween& tween);
  // Adds a tween that starts at this time from the sequence's start.
  Sequence& Insert(float atSeconds, const Tween& tween);
  // Adds a call at the end (it takes no time).
  Sequence& AppendCallback(std::function<void()> callback);
  // true: the whole sequence advances in real time.
  Sequence& SetUpdate(bool realTime);
  // Called once, after every tween of the sequence has completed.
  Sequence& OnComplete(std::function<void()> callback);

  void Kill();
  bool IsActive() const;
  // Length in seconds of what has been added so far.
  float Duration() const;

 private:
  explicit Sequence(std::shared_ptr<detail::TweenRecord> record) : record_(std::move(record)) {}
  void Add(detail::SequenceOp op, float seconds, const Tween* tween,
           std::function<void()> callback);
  std::weak_ptr<detail::TweenRecord> record_;

  friend class TweenManager;
};

// Owns and advances tweens and sequences. The main loop calls Current().Update once per frame,
// after the frame routines.
class TweenManager final {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // The installed manager (see ScopedTweenManager), else the program's own.
  static TweenManager& Current();

  // gameDelta: the frame's scaled time; realDelta: its unscaled time. Negative deltas count as 0.
  void Update(float gameDelta, float realDelta);

  // Tweens the value from its start to endValue over duration seconds.
  ValueTween<float> To(const void* target, std::function<float()> getter,
                       std::function<void(float)> setter, float endValue, float duration);
  ValueTween<Vec3> To(const void* target, std::function<Vec3()> getter,
                      std::function<void(Vec3)> setter, Vec3 endValue, float duration);
  ValueTween<Color> To(const void* target, std::function<Color()> getter,
                       std::function<void(Color)> setter, Color endValue, float duration);
  // Rotations take the shorter way, by spherical interpolation, which also carries overshooting
  // eases (out-back) past the end and back along the same arc.
  ValueTween<Quat> To(const void* target, std::function<Quat()> getter,
                      std::function<void(Quat)> setter, Quat endValue, float duration);

  // Pushes the value away from its start by offset and lets it swing back within duration:
  // N = max(2, floor(vibrato * duration)) segments with lengths in proportion to 1, 2, ..., N;
  // the first goes to start + offset, the next ones alternate between the opposite side at the
  // current strength times elasticity and the offset side at the current strength, the strength
  // dropping by |offset| / N after each segment; the last returns to the start. Elasticity is
  // clamped to 0..1. Each segment eases in and out (sine), so the value slows into every turn.
  // The start is read when the punch starts and is set exactly at the end; there is no snapping
  // unless SetSnapping asks for it. The punch runs linearly through its segments; SetEase warps
  // that overall time (the default ease is not applied to punches, so that the segment lengths
  // stay as given).
  Tween Punch(const void* target, std::function<Vec3()> getter, std::function<void(Vec3)> setter,
              Vec3 offset, float duration, int vibrato, float elasticity);

  Sequence NewSequence();

  // Any tween or sequence on this target waiting or running. A null target never matches.
  bool IsTweening(const void* target) const;
  // Stops, without completing, every tween and sequence on this target; returns how many.
  int Kill(const void* target);
  void KillAll();
  // Tweens and sequences waiting or running (a sequence counts once with its tweens).
  int ActiveCount() const;

 private:
  std::shared_ptr<detail::TweenRecord> AddTween(const void* target, float duration, Ease ease,
                                                std::unique_ptr<detail::TweenDriver> driver);
  void Compact();

  std::vector<std::shared_ptr<detail::TweenRecord>> records_;
  bool updating_ = false;

  static inline TweenManager* current_ = nullptr;
  friend class ScopedTweenManager;
};

// Installs a fresh manager as Current() for its lifetime, restoring the previous one after; for
// tests and for anything that needs its own clock of tweens.
class ScopedTweenManager final {
 public:
  ScopedTweenManager();
  ~ScopedTweenManager();
  ScopedTweenManager(const ScopedTweenManager&) = delete;
  ScopedTweenManager& operator=(const ScopedTweenManager&) = delete;

  TweenManager& manager() { return manager_; }

 private:
  TweenManager manager_;
  TweenManager* previous_;
};

// The same operations on the current manager.
ValueTween<float> TweenTo(const void* target, std::function<float()> getter,
                          std::function<void(float)> setter, float endValue, float duration);
ValueTween<Vec3> TweenTo(const void* target, std::function<Vec3()> getter,
                         std::function<void(Vec3)> setter, Vec3 endValue, float duration);
ValueTween<Color> TweenTo(const void* target, std::function<Color()> getter,
                          std::function<void(Color)> setter, Color endValue, float duration);
ValueTween<Quat> TweenTo(const void* target, std::function<Quat()> getter,
                         std::function<void(Quat)> setter, Quat endValue, float duration);
Tween TweenPunch(const void* target, std::function<Vec3()> getter, std::function<void(Vec3)> setter,
                 Vec3 offset, float duration, int vibrato, float elasticity);
Sequence NewSequence();
bool IsTweening(const void* target);
int KillTweens(const void* target);
void KillAllTweens();

// Generic helpers over a getter and setter of a whole value.
enum class VectorAxis { X = 0, Y = 1, Z = 2 };
// Tweens only the alpha of a colour; the other channels are read fresh on every step, so a tween
// of the colour itself can run beside it.
ValueTween<float> TweenAlpha(const void* target, std::function<Color()> getter,
                             std::function<void(Color)> setter, float endAlpha, float duration);
// Tweens one component of a vector (a move along one axis); the others are left as they are.
ValueTween<float> TweenAxis(const void* target, std::function<Vec3()> getter,
                            std::function<void(Vec3)> setter, VectorAxis axis, float endValue,
                            float duration);

// The shape of a punch, for whoever needs it without a tween.
// Number of segments for this duration and vibrato (at least 2, at most 10000).
int PunchSegmentCount(float duration, int vibrato);
// Displacement from the start at progress 0..1 of a punch with this many segments.
Vec3 PunchDisplacement(Vec3 offset, int segments, float elasticity, float progress);

}  // namespace engine
