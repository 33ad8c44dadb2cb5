// Tweens, punches and sequences, and the manager that advances them.
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace detail {

// What a tween does to its value; the record around it keeps the timing.
class TweenDriver {
 public:
  // Records own their driver through a pointer to this base, so the destructor must be virtual for
  // the captured getter and setter to be released.
  virtual ~TweenDriver() = default;
  // Reads the start value (the tween has just finished its delay).
  virtual void Begin() = 0;
  // Sets the value at this eased progress.
  virtual void Apply(float eased, bool snap) = 0;
  // Sets the exact end value.
  virtual void Finish(bool snap) = 0;
};

// Which fields count depends on op: Interval uses seconds, Append and Join use tween, Insert uses
// tween and seconds, Callback uses callback.
struct SequenceItem {
  SequenceOp op = SequenceOp::Interval;
  float seconds = 0;  // the interval's length, or Insert's time
  // Keeps the tween alive: once it is nested, Compact drops it from the manager's own list.
  std::shared_ptr<TweenRecord> tween;
  std::function<void()> callback;
  double start = 0;  // on the sequence's timeline, fixed when the sequence first moves
  // AdvanceSequence walks the items from the first on every step, so this flag is what keeps a
  // callback from running again.
  bool fired = false;
};

// The state shared by the handles, which hold it weakly, and the manager or an enclosing sequence,
// which own it. A tween uses driver, a sequence uses items and length.
struct TweenRecord {
  enum class Kind { Tween, Sequence };
  // A record only moves forward. Nothing brings a Completed or Killed record back to life, so a
  // finished tween is never reused.
  enum class State { Waiting, Running, Completed, Killed };

  Kind kind = Kind::Tween;
  State state = State::Waiting;
  // Only compared, never followed: Sequence::Add uses it to refuse a tween that belongs to another
  // manager.
  const TweenManager* manager = nullptr;
  const void* target = nullptr;
  // A nested tween leaves this untouched; its time is the sequence's clock minus the item's start.
  double clock = 0;  // seconds advanced so far (top-level records)
  float delay = 0, duration = 0;
  Ease ease = Ease::Linear;
  bool realTime = false, snapping = false;
  bool nested = false;  // driven by a sequence, no longer by the manager
  bool locked = false;  // has begun to move: its delay and a sequence's layout are fixed
  std::function<void()> onComplete;
  std::unique_ptr<TweenDriver> driver;
  std::vector<SequenceItem> items;  // sequences
  double length = 0;                // sequences

  bool Live() const { return state == State::Waiting || state == State::Running; }
};

}  // namespace detail

using detail::SequenceItem;
using detail::SequenceOp;
using detail::TweenRecord;
using Kind = TweenRecord::Kind;
using State = TweenRecord::State;

namespace {

// Time comparisons forgive rounding, so that a delay of 0.3 s is over after three frames of 0.1 s.
constexpr double kTimeEpsilon = 1e-6;
// Bounds the walk over the segments that PunchDisplacement makes on every step.
constexpr int kMaxPunchSegments = 10000;

// Negative and NaN become 0.
float NonNegative(float v) { return v > 0 ? v : 0; }

// None of the overloads clamps t, so an ease that overshoots carries the value past its end: from
// 2 to 4 at t = 1.1 gives 4.2.
float Interpolate(float a, float b, float t) { return a + (b - a) * t; }
Vec3 Interpolate(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Color Interpolate(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
// Spherical interpolation along the shorter arc; t outside 0..1 goes on along the same arc.
Quat Interpolate(Quat a, Quat b, float t) {
  // For unit quaternions this is the cosine of half the rotation between them. b and -b are the
  // same rotation, so flipping a negative dot picks the shorter way: -0.5 (240 degrees) becomes
  // 0.5 (120 degrees).
  float d = Dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Also protects the code below: sin(theta) nears 0 here, which would spoil the divisions, and
  // rounding can lift d above 1, where acos gives NaN.
  if (d > 0.9995f) return Nlerp(a, b, t);  // nearly equal: the arc is a line
  float theta = std::acos(d);
  float s = std::sin(theta);
  // The weights are 1 and 0 at t = 0, and 0 and 1 at t = 1, so both ends are met.
  float wa = std::sin((1 - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .Normalized();
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float Snap(float v) { return std::round(v); }
Vec3 Snap(Vec3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }
// Colours and rotations pass through unchanged; the overloads exist so that ValueDriver<T>
// compiles for all four value types.
Color Snap(Color v) { return v; }
Quat Snap(Quat v) { return v; }

template <class T>
class ValueDriver final : public detail::TweenDriver {
 public:
  ValueDriver(std::function<T()> getter, std::function<void(T)> setter, T end)
      : getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}

  void Begin() override {
    // With neither a From value nor a getter, the start stays the default T{}.
    if (!hasFrom_ && getter_) start_ = getter_();
  }
  // Computed from the fixed start and end each time, not added to the current value, so errors do
  // not build up over frames and frame length does not alter the path.
  void Apply(float eased, bool snap) override { Set(Interpolate(start_, end_, eased), snap); }
  void Finish(bool snap) override { Set(end_, snap); }

  // The flag makes a later Begin skip the getter. On a tween already running, the following steps
  // interpolate from the new start at the progress already reached.
  void SetFrom(T value, bool snap) {
    start_ = value;
    hasFrom_ = true;
    // Uses the snapping setting as it is at this moment, so SetSnapping must come before From if
    // this first value is to be rounded too.
    Set(value, snap);
  }

 private:
  void Set(T v, bool snap) {
    // Only the value handed to the setter is rounded; start_ and end_ stay exact. A snapped tween
    // to 2.6 therefore finishes on 3.
    if (setter_) setter_(snap ? Snap(v) : v);
  }

  std::function<T()> getter_;
  std::function<void(T)> setter_;
  T start_{};
  T end_;
  bool hasFrom_ = false;
};

// Adds a displacement to the start read in Begin, so Begin must run before Apply or Finish;
// otherwise the value would swing about zero.
class PunchDriver final : public detail::TweenDriver {
 public:
  PunchDriver(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 offset,
              int segments, float elasticity)
      : getter_(std::move(getter)),
        setter_(std::move(setter)),
        offset_(offset),
        segments_(segments),
        elasticity_(elasticity) {}

  void Begin() override {
    if (getter_) start_ = getter_();
  }
  void Apply(float eased, bool snap) override {
    Set(start_ + PunchDisplacement(offset_, segments_, elasticity_, eased), snap);
  }
  void Finish(bool snap) override { Set(start_, snap); }

 private:
  void Set(Vec3 v, bool snap) {
    if (setter_) setter_(snap ? Snap(v) : v);
  }

  std::function<Vec3()> getter_;
  std::function<void(Vec3)> setter_;
  Vec3 offset_;
  int segments_;
  float elasticity_;
  Vec3 start_{};
};

// The gate for the handles' setting and kill methods: an empty handle, a dropped or finished
// record, or the wrong kind gives null and the call does nothing. The returned pointer also keeps
// the record alive while the caller runs user functions.
std::shared_ptr<TweenRecord> LiveRecord(const std::weak_ptr<TweenRecord>& weak, Kind kind) {
  std::shared_ptr<TweenRecord> r = weak.lock();
  if (!r || !r->Live() || r->kind != kind) return nullptr;
  return r;
}

// Stops without completing. Drivers and callbacks stay in place until the record is dropped,
// because one of them may be the very function that asked for the kill.
void KillRecord(TweenRecord& r) {
  // Makes a second kill harmless, and lets a sequence's already completed tweens keep their
  // Completed state when the sequence is killed.
  if (!r.Live()) return;
  r.state = State::Killed;
  for (SequenceItem& item : r.items) {
    if (item.tween) KillRecord(*item.tween);
  }
}

// The state changes before the callback runs, so inside the callback this record is already
// inactive and killing it again does nothing.
void Complete(TweenRecord& r) {
  r.state = State::Completed;
  // Moved out first: the callback may kill or start anything, this record's own fields included.
  std::function<void()> callback = std::move(r.onComplete);
  // A moved-from std::function is in an unspecified state; this makes it surely empty.
  r.onComplete = nullptr;
  if (callback) callback();
}

void FinishAndComplete(TweenRecord& r) {
  r.driver->Finish(r.snapping);
  if (r.Live()) Complete(r);  // the setter may have killed it
}

// Moves a tween to this time since it was made (or since its place in a sequence).
void AdvanceTween(TweenRecord& r, double time) {
  // The time passed in is absolute, not a step, so a record that has already completed inside a
  // sequence is simply passed over here on later steps.
  if (!r.Live()) return;
  if (time + kTimeEpsilon < r.delay) return;
  if (r.state == State::Waiting) {
    r.state = State::Running;
    r.driver->Begin();
    // Begin calls the getter, which is user code and may have killed this tween.
    if (!r.Live()) return;
  }
  // Time beyond the delay counts towards the motion: with a delay of 0.25 s, a first step at 0.30
  // s starts 0.05 s in.
  double local = time - r.delay;
  // A duration of 0 ends here on the first step past the delay, before the division below.
  if (local + kTimeEpsilon >= r.duration) {
    FinishAndComplete(r);
    return;
  }
  r.driver->Apply(Evaluate(r.ease, static_cast<float>(local / r.duration)), r.snapping);
}

// A callback has no tween and so takes no time; a tween with a delay of 0.5 s and a duration of 1
// s takes 1.5 s.
double ItemLength(const SequenceItem& item) {
  if (item.op == SequenceOp::Interval) return item.seconds;
  if (!item.tween) return 0;
  return static_cast<double>(item.tween->delay) + item.tween->duration;
}

// Places the items on the timeline; returns the sequence's length.
double LayOut(std::vector<SequenceItem>& items) {
  // end is the latest end so far, lastStart the start of the item added last. Append 1 s, Join 2
  // s, Append 1 s gives starts 0, 0 and 2 and a length of 3.
  double end = 0, lastStart = 0;
  for (SequenceItem& item : items) {
    switch (item.op) {
      case SequenceOp::Interval:
      case SequenceOp::Append:
      case SequenceOp::Callback:
        item.start = end;
        break;
      case SequenceOp::Join:
        // The previous item may be an interval or a callback as well: after a 1 s tween and a 0.5
        // s interval, a joined tween starts at 1. A Join with nothing before it starts at 0.
        item.start = lastStart;
        break;
      case SequenceOp::Insert:
        item.start = item.seconds;
        break;
    }
    lastStart = item.start;
    // An Insert inside the timeline leaves the end alone, while one beyond it moves the end: a 1 s
    // tween inserted at 5 makes the next Append start at 6.
    end = std::max(end, item.start + ItemLength(item));
  }
  return end;
}

// Runs on every Update but does its work only the first time. A plain tween just gets the flag,
// which closes SetDelay.
void Lock(TweenRecord& s) {
  if (s.locked) return;
  s.locked = true;
  if (s.kind != Kind::Sequence) return;
  // Must come before the sort, because Append and Join depend on the order in which items were
  // added. The stable sort then keeps that order among items with equal starts.
  s.length = LayOut(s.items);
  // Processed in time order, so that a long frame that passes several items still runs them in
  // turn (a later tween of the same value reads the end of the earlier one as its start).
  std::stable_sort(s.items.begin(), s.items.end(),
                   [](const SequenceItem& a, const SequenceItem& b) { return a.start < b.start; });
  for (SequenceItem& item : s.items) {
    // Their delays are now part of the layout, so changing one later would put the tween out of
    // step with it.
    if (item.tween) item.tween->locked = true;
  }
}

void AdvanceSequence(TweenRecord& s, double time) {
  if (!s.Live()) return;
  s.state = State::Running;
  // The items cannot change any more (the sequence is locked), so indices stay valid whatever
  // the callbacks do.
  for (size_t i = 0; i < s.items.size() && s.Live(); ++i) {
    SequenceItem& item = s.items[i];
    // The items are sorted by start, so none of the later ones is due either.
    if (time + kTimeEpsilon < item.start) break;
    if (item.tween) {
      // The tween applies its own delay to this local time: at 2.5 s, an item starting at 2 with a
      // delay of 0.3 s is 0.2 s into its motion.
      AdvanceTween(*item.tween, time - item.start);
    } else if (item.op == SequenceOp::Callback && !item.fired) {
      item.fired = true;
      std::function<void()> callback = item.callback;
      if (callback) callback();
    }
  }
  // The length decides, not the tweens: a trailing interval is waited out, and a tween killed on
  // its own still takes up its time. An empty sequence completes on its first step.
  if (!s.Live() || time + kTimeEpsilon < s.length) return;
  // Every tween has reached its end by now; this only guards against rounding.
  for (size_t i = 0; i < s.items.size() && s.Live(); ++i) {
    TweenRecord* t = s.items[i].tween.get();
    if (t && t->Live()) {
      // Finish on a punch sets the start value, which has not been read yet if the tween is still
      // waiting.
      if (t->state == State::Waiting) t->driver->Begin();
      FinishAndComplete(*t);
    }
  }
  if (s.Live()) Complete(s);
}

// The target is compared as an address only. A sequence matches through any of its tweens,
// including one that has already completed.
bool OnTarget(const TweenRecord& r, const void* target) {
  if (!target) return false;
  if (r.kind == Kind::Tween) return r.target == target;
  for (const SequenceItem& item : r.items) {
    if (item.tween && item.tween->target == target) return true;
  }
  return false;
}

}  // namespace

// ---- punch shape ----

int PunchSegmentCount(float duration, int vibrato) {
  double product = static_cast<double>(vibrato) * static_cast<double>(NonNegative(duration));
  // A duration of 0.7 s is 0.69999998 as a float; the slack keeps 10 x 0.7 at 7 segments.
  double n = std::floor(product * (1 + 1e-6) + 1e-6);
  // Written as a negation so that NaN, as from a vibrato of 0 with an infinite duration, also
  // gives 2.
  if (!(n >= 2)) return 2;
  // Checked before the cast, since converting a double too large for int is undefined behaviour.
  if (n > kMaxPunchSegments) return kMaxPunchSegments;
  return static_cast<int>(n);
}

Vec3 PunchDisplacement(Vec3 offset, int segments, float elasticity, float progress) {
  // Repeated here because callers may pass any segment count directly; with at least 2 there is
  // always one turning point.
  int n = std::clamp(segments, 2, kMaxPunchSegments);
  // NaN progress also gives no displacement, as does an ease that runs below 0 or past 1.
  if (!(progress > 0) || progress >= 1) return {};
  // NonNegative comes first because clamp would let NaN through. At 0 the even turning points lie
  // on the start, so the value never crosses to the other side.
  float e = std::clamp(NonNegative(elasticity), 0.0f, 1.0f);
  // The turning point at the end of segment k (1-based): the strength before segment k is
  // |offset| * (n - k + 1) / n, on the offset side for odd k and the opposite side (times the
  // elasticity) for even k; the end of the last segment is the start.
  auto waypoint = [&](int k) -> Vec3 {
    if (k <= 0 || k >= n) return {};
    float strength = static_cast<float>(n - k + 1) / static_cast<float>(n);
    // With n = 4, an offset of 8 and an elasticity of 0.5, the turning points are 8, -3, 4 and
    // finally 0.
    return k % 2 == 1 ? offset * strength : offset * (-strength * e);
  };
  // Segment k takes k / (n (n + 1) / 2) of the time.
  double position = static_cast<double>(progress) * (static_cast<double>(n) * (n + 1) / 2);
  // Finds the segment by adding up lengths 1, 2, 3 and so on. With n = 4 the total is 10, so
  // progress 0.45 is position 4.5: segments 1 and 2 end at 3, leaving segment 3 with u = 1.5 / 3 =
  // 0.5.
  int k = 1;
  double segmentStart = 0;
  // The k < n test keeps a position rounded up to the total inside the last segment.
  while (k < n && position >= segmentStart + k) {
    segmentStart += k;
    ++k;
  }
  float u = static_cast<float>((position - segmentStart) / k);
  return Interpolate(waypoint(k - 1), waypoint(k), Evaluate(Ease::InOutSine, u));
}

// ---- Tween ----

Tween& Tween::SetEase(Ease ease) {
  // Allowed while running too: the next step applies the new ease at the same elapsed time, so the
  // value can jump.
  if (auto r = LiveRecord(record_, Kind::Tween)) r->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (auto r = LiveRecord(record_, Kind::Tween)) {
    // The first Update sets this flag even if the delay is still being waited out, so the delay is
    // fixed from then on.
    if (r->locked) {
      Log::Warning("Tween: SetDelay after the tween has begun is ignored");
    } else {
      r->delay = NonNegative(seconds);
    }
  }
  return *this;
}

Tween& Tween::SetUpdate(bool realTime) {
  // Only selects which delta is added from now on; the time already counted is kept.
  if (auto r = LiveRecord(record_, Kind::Tween)) r->realTime = realTime;
  return *this;
}

Tween& Tween::SetSnapping(bool snap) {
  if (auto r = LiveRecord(record_, Kind::Tween)) r->snapping = snap;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  // Replaces an earlier callback; a tween holds just one.
  if (auto r = LiveRecord(record_, Kind::Tween)) r->onComplete = std::move(callback);
  return *this;
}

void Tween::Kill() {
  // A tween inside a sequence can be killed alone; the sequence plays on with its timeline
  // unchanged.
  if (auto r = LiveRecord(record_, Kind::Tween)) KillRecord(*r);
}

bool Tween::IsActive() const { return LiveRecord(record_, Kind::Tween) != nullptr; }

const void* Tween::target() const {
  std::shared_ptr<TweenRecord> r = record_.lock();
  // Unlike the other methods this does not ask for a live tween, so it still answers after
  // completion or a kill while the record exists.
  return r ? r->target : nullptr;
}

namespace detail {

template <class T>
void SetFrom(const std::weak_ptr<TweenRecord>& record, T value) {
  if (auto r = LiveRecord(record, Kind::Tween)) {
    // A ValueTween<T> is only ever made around a ValueDriver<T>.
    static_cast<ValueDriver<T>*>(r->driver.get())->SetFrom(value, r->snapping);
  }
}

// ValueDriver is defined only in this file, so the header's From template reaches it through these
// overloads.
void SetTweenFrom(const std::weak_ptr<TweenRecord>& record, float value) { SetFrom(record, value); }
void SetTweenFrom(const std::weak_ptr<TweenRecord>& record, Vec3 value) { SetFrom(record, value); }
void SetTweenFrom(const std::weak_ptr<TweenRecord>& record, Color value) { SetFrom(record, value); }
void SetTweenFrom(const std::weak_ptr<TweenRecord>& record, Quat value) { SetFrom(record, value); }

}  // namespace detail

// ---- Sequence ----

void Sequence::Add(SequenceOp op, float seconds, const Tween* tween,
                   std::function<void()> callback) {
  std::shared_ptr<TweenRecord> s = LiveRecord(record_, Kind::Sequence);
  // Whenever Add refuses, here or below, the tween is not marked as nested, so the manager goes on
  // playing it by itself.
  if (!s) return;
  if (s->locked) {
    Log::Warning("Sequence: items added after the sequence has begun are ignored");
    return;
  }
  SequenceItem item;
  item.op = op;
  item.seconds = NonNegative(seconds);
  item.callback = std::move(callback);
  if (tween) {
    std::shared_ptr<TweenRecord> t = LiveRecord(tween->record_, Kind::Tween);
    // A tween already in a sequence would be advanced from two places, and one that has begun has
    // a clock of its own that the timeline could not take over.
    if (!t || t->locked || t->nested || t->manager != s->manager) {
      Log::Warning(
          "Sequence: only a new tween of the same manager that is in no other sequence can be "
          "added");
      return;
    }
    // From here on the manager's Update skips the tween and only this item moves it.
    t->nested = true;
    item.tween = std::move(t);
  }
  s->items.push_back(std::move(item));
}

Sequence& Sequence::AppendInterval(float seconds) {
  Add(SequenceOp::Interval, seconds, nullptr, nullptr);
  return *this;
}

Sequence& Sequence::Append(const Tween& tween) {
  Add(SequenceOp::Append, 0, &tween, nullptr);
  return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
  Add(SequenceOp::Join, 0, &tween, nullptr);
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
  Add(SequenceOp::Insert, atSeconds, &tween, nullptr);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  Add(SequenceOp::Callback, 0, nullptr, std::move(callback));
  return *this;
}

Sequence& Sequence::SetUpdate(bool realTime) {
  if (auto s = LiveRecord(record_, Kind::Sequence)) s->realTime = realTime;
  return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> callback) {
  if (auto s = LiveRecord(record_, Kind::Sequence)) s->onComplete = std::move(callback);
  return *this;
}

void Sequence::Kill() {
  if (auto s = LiveRecord(record_, Kind::Sequence)) KillRecord(*s);
}

bool Sequence::IsActive() const { return LiveRecord(record_, Kind::Sequence) != nullptr; }

float Sequence::Duration() const {
  std::shared_ptr<TweenRecord> s = record_.lock();
  if (!s || s->kind != Kind::Sequence) return 0;
  if (s->locked) return static_cast<float>(s->length);
  // Laid out on a copy, so asking early does not fix anything; until the lock, a delay changed on
  // an added tween still changes the answer.
  std::vector<SequenceItem> copy = s->items;
  return static_cast<float>(LayOut(copy));
}

// ---- TweenManager ----

TweenManager::TweenManager() = default;

TweenManager::~TweenManager() {
  // Keeps Current() from handing out a destroyed manager.
  if (current_ == this) current_ = nullptr;
}

TweenManager& TweenManager::Current() {
  static TweenManager programManager;
  return current_ ? *current_ : programManager;
}

void TweenManager::Update(float gameDelta, float realDelta) {
  // An inner Update would advance records a second time and compact the list while the outer loop
  // is indexing it.
  if (updating_) {
    Log::Error("TweenManager: Update called from inside an update is ignored");
    return;
  }
  updating_ = true;
  double game = NonNegative(gameDelta), real = NonNegative(realDelta);
  // Records added by callbacks land behind this count and first move on the next Update.
  size_t count = records_.size();
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<TweenRecord> r = records_[i];  // a callback may grow the vector
    // Nested and dead records can still be in the list, because they are removed only by the next
    // Compact.
    if (r->nested || !r->Live()) continue;
    // Done before the clock moves, so all settings given up to this point enter the layout.
    Lock(*r);
    r->clock += r->realTime ? real : game;
    if (r->kind == Kind::Tween) {
      AdvanceTween(*r, r->clock);
    } else {
      AdvanceSequence(*r, r->clock);
    }
  }
  // Must be cleared first, since Compact does nothing while it is set.
  updating_ = false;
  Compact();
}

void TweenManager::Compact() {
  // Erasing during Update would shift the records and make its loop miss some, so kills from
  // callbacks leave the removal to the end of Update.
  if (updating_) return;
  std::erase_if(records_,
                [](const std::shared_ptr<TweenRecord>& r) { return r->nested || !r->Live(); });
}

// The manager's list holds the owning pointer, so a tween keeps running even if the caller
// discards the handle.
std::shared_ptr<TweenRecord> TweenManager::AddTween(const void* target, float duration, Ease ease,
                                                    std::unique_ptr<detail::TweenDriver> driver) {
  auto r = std::make_shared<TweenRecord>();
  r->manager = this;
  r->target = target;
  r->duration = NonNegative(duration);
  r->ease = ease;
  r->driver = std::move(driver);
  records_.push_back(r);
  return r;
}

ValueTween<float> TweenManager::To(const void* target, std::function<float()> getter,
                                   std::function<void(float)> setter, float endValue,
                                   float duration) {
  // The handle and the driver must have the same value type, because From casts the driver to
  // ValueDriver<T> without checking.
  return ValueTween<float>(AddTween(
      target, duration, TweenSettings::defaultEase,
      std::make_unique<ValueDriver<float>>(std::move(getter), std::move(setter), endValue)));
}

ValueTween<Vec3> TweenManager::To(const void* target, std::function<Vec3()> getter,
                                  std::function<void(Vec3)> setter, Vec3 endValue, float duration) {
  return ValueTween<Vec3>(AddTween(
      target, duration, TweenSettings::defaultEase,
      std::make_unique<ValueDriver<Vec3>>(std::move(getter), std::move(setter), endValue)));
}

ValueTween<Color> TweenManager::To(const void* target, std::function<Color()> getter,
                                   std::function<void(Color)> setter, Color endValue,
                                   float duration) {
  return ValueTween<Color>(AddTween(
      target, duration, TweenSettings::defaultEase,
      std::make_unique<ValueDriver<Color>>(std::move(getter), std::move(setter), endValue)));
}

ValueTween<Quat> TweenManager::To(const void* target, std::function<Quat()> getter,
                                  std::function<void(Quat)> setter, Quat endValue, float duration) {
  return ValueTween<Quat>(AddTween(
      target, duration, TweenSettings::defaultEase,
      std::make_unique<ValueDriver<Quat>>(std::move(getter), std::move(setter), endValue)));
}

Tween TweenManager::Punch(const void* target, std::function<Vec3()> getter,
                          std::function<void(Vec3)> setter, Vec3 offset, float duration,
                          int vibrato, float elasticity) {
  // Fixed at creation; later settings on the tween do not change the number of segments.
  int segments = PunchSegmentCount(duration, vibrato);
  return Tween(AddTween(target, duration, Ease::Linear,
                        std::make_unique<PunchDriver>(std::move(getter), std::move(setter), offset,
                                                      segments, elasticity)));
}

// The sequence is listed at once and locks on its next step, so its items have to be added before
// then.
Sequence TweenManager::NewSequence() {
  auto s = std::make_shared<TweenRecord>();
  s->kind = Kind::Sequence;
  s->manager = this;
  records_.push_back(s);
  return Sequence(s);
}

bool TweenManager::IsTweening(const void* target) const {
  for (const auto& r : records_) {
    if (!r->nested && r->Live() && OnTarget(*r, target)) return true;
  }
  return false;
}

int TweenManager::Kill(const void* target) {
  int killed = 0;
  for (const auto& r : records_) {
    // A sequence counts as one: a target with a tween of its own and two more in one sequence
    // gives 2. KillRecord calls no user code, so the list cannot change during this loop.
    if (!r->nested && r->Live() && OnTarget(*r, target)) {
      KillRecord(*r);
      ++killed;
    }
  }
  Compact();
  return killed;
}

void TweenManager::KillAll() {
  for (const auto& r : records_) KillRecord(*r);
  Compact();
}

int TweenManager::ActiveCount() const {
  int n = 0;
  for (const auto& r : records_) {
    // The same test that Compact uses, so the count is right even before dead records are removed.
    if (!r->nested && r->Live()) ++n;
  }
  return n;
}

// A null previous_ stands for the program's own manager. Nested scopes must end in reverse order
// for each to restore the right one.
ScopedTweenManager::ScopedTweenManager() : previous_(TweenManager::current_) {
  TweenManager::current_ = &manager_;
}

ScopedTweenManager::~ScopedTweenManager() { TweenManager::current_ = previous_; }

// ---- free functions on the current manager ----

ValueTween<float> TweenTo(const void* target, std::function<float()> getter,
                          std::function<void(float)> setter, float endValue, float duration) {
  // The manager is chosen at this call; installing another one later does not move the tween to
  // it.
  return TweenManager::Current().To(target, std::move(getter), std::move(setter), endValue,
                                    duration);
}

ValueTween<Vec3> TweenTo(const void* target, std::function<Vec3()> getter,
                         std::function<void(Vec3)> setter, Vec3 endValue, float duration) {
  return TweenManager::Current().To(target, std::move(getter), std::move(setter), endValue,
                                    duration);
}

ValueTween<Color> TweenTo(const void* target, std::function<Color()> getter,
                          std::function<void(Color)> setter, Color endValue, float duration) {
  return TweenManager::Current().To(target, std::move(getter), std::move(setter), endValue,
                                    duration);
}

ValueTween<Quat> TweenTo(const void* target, std::function<Quat()> getter,
                         std::function<void(Quat)> setter, Quat endValue, float duration) {
  return TweenManager::Current().To(target, std::move(getter), std::move(setter), endValue,
                                    duration);
}

Tween TweenPunch(const void* target, std::function<Vec3()> getter, std::function<void(Vec3)> setter,
                 Vec3 offset, float duration, int vibrato, float elasticity) {
  return TweenManager::Current().Punch(target, std::move(getter), std::move(setter), offset,
                                       duration, vibrato, elasticity);
}

Sequence NewSequence() { return TweenManager::Current().NewSequence(); }
bool IsTweening(const void* target) { return TweenManager::Current().IsTweening(target); }
int KillTweens(const void* target) { return TweenManager::Current().Kill(target); }
void KillAllTweens() { TweenManager::Current().KillAll(); }

ValueTween<float> TweenAlpha(const void* target, std::function<Color()> getter,
                             std::function<void(Color)> setter, float endAlpha, float duration) {
  auto get = [getter] { return getter ? getter().a : 0.0f; };
  auto set = [getter, setter](float a) {
    // Without both functions nothing is set, but the tween still runs its time and completes.
    if (!getter || !setter) return;
    Color c = getter();
    c.a = a;
    setter(c);
  };
  return TweenTo(target, get, set, endAlpha, duration);
}

ValueTween<float> TweenAxis(const void* target, std::function<Vec3()> getter,
                            std::function<void(Vec3)> setter, VectorAxis axis, float endValue,
                            float duration) {
  // Returns a reference into the caller's vector, so the same function serves for reading and for
  // writing the component.
  auto component = [axis](Vec3& v) -> float& {
    return axis == VectorAxis::X ? v.x : (axis == VectorAxis::Y ? v.y : v.z);
  };
  auto get = [getter, component] {
    if (!getter) return 0.0f;
    Vec3 v = getter();
    return component(v);
  };
  auto set = [getter, setter, component](float value) {
    if (!getter || !setter) return;
    // Read anew on each step, so tweens of X and Y on the same vector can run side by side without
    // undoing each other.
    Vec3 v = getter();
    component(v) = value;
    setter(v);
  };
  return TweenTo(target, get, set, endValue, duration);
}

}  // namespace engine
