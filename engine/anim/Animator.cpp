// The Animator component, its per-frame update and the registration of the animation types.
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"

namespace engine {

namespace {

// Clip ends passed in one update before the state's time is simply carried on: guards against
// a ring of empty states that would never let an update finish.
constexpr int kMaxStateHops = 8;
// Loops of one clip whose events fire in a single update; a frame longer than that (a stall)
// fires only the events of the latest loops.
constexpr int kMaxLoopsPerUpdate = 16;

// The animators that are shown, in the order they were shown; UpdateAnimators walks them.
std::vector<Animator*>& Shown() {
  // Built on first call. The pointers are plain and own nothing, so an animator has to leave the
  // list before its memory goes; OnHide and the destructor both see to that.
  static std::vector<Animator*> shown;
  return shown;
}

// Erasing keeps the order of the others and does nothing when the animator is absent, so hiding
// and then destroying one is fine.
void Forget(Animator* a) {
  auto& shown = Shown();
  shown.erase(std::remove(shown.begin(), shown.end(), a), shown.end());
}

// Walks one name per pass and gives null as soon as a name matches no child. For "Paw/Pad" the
// slash is at 3, so the first pass looks for "Paw" and leaves "Pad"; the second finds no slash,
// takes the whole rest and leaves an empty path, which ends the loop. There is no backtracking: if
// the first "Paw" has no "Pad", a second "Paw" is not tried.
Transform* FindPath(Transform& root, std::string_view path) {
  Transform* t = &root;
  while (!path.empty() && t) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    Transform* found = nullptr;
    for (Transform* child : t->children())
      if (child->object()->name() == name && !child->object()->destroyPending()) {
        found = child;
        break;
      }
    t = found;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return t;
}

// The caller fills v with the values to keep, since components without a curve are left as they
// came in.
void Apply(const Vec3Curves& c, float t, Vec3& v) {
  if (c.x) v.x = c.x->Evaluate(t);
  if (c.y) v.y = c.y->Evaluate(t);
  if (c.z) v.z = c.z->Evaluate(t);
}

// The sprite of the last key at or before t; the first key's before it.
const std::shared_ptr<Sprite>& SpriteAt(const std::vector<SpriteKey>& keys, float t) {
  // Finds the first key later than t, so the key before it is the one in force. With keys at 0,
  // 0.5 and 1, t = 0.5 finds the key at 1 and shows the sprite of 0.5. The keys must be sorted and
  // not empty, because front() is read.
  auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                [](float v, const SpriteKey& k) { return v < k.time; });
  return after == keys.begin() ? keys.front().sprite : (after - 1)->sprite;
}

}  // namespace

Animator::~Animator() { Forget(this); }

// Clip events look operations up by these names, so an event can call Play or Stop on the very
// animator that is firing it; Update and FireEvents are written to survive that.
void Animator::Reflect(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller_)
      .Field("playOnShow", &Animator::playOnShow)
      .Op("Play", &Animator::Play)
      .Op("SetTrigger", &Animator::SetTrigger)
      .Op("ResetTrigger", &Animator::ResetTrigger)
      .Op("Stop", &Animator::Stop);
}

void Animator::OnShow() {
  // An animator listed twice would be updated twice a frame and run at double speed.
  if (std::find(Shown().begin(), Shown().end(), this) == Shown().end()) Shown().push_back(this);
  if (playOnShow && controller_) {
    stopped_ = false;
    Enter(controller_->defaultState());
  } else {
    // Bind without Enter keeps the state and its time, so playback resumes where it was; only the
    // targets and the base rotations are read afresh.
    Bind();  // the children may have changed while the animator was hidden
  }
}

void Animator::OnHide() { Forget(this); }

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
  controller_ = std::move(controller);
  // The index belongs to the old controller and must not be used with the new one. At -1, Update
  // and Bind return early, so nothing plays until a state is entered.
  state_ = -1;
  time_ = 0;
  fresh_ = finished_ = false;
  bindings_.clear();
  // Tells an update that is in the middle of firing events to drop the rest, even when no new
  // state is entered below.
  ++generation_;
  if (controller_ && playOnShow && isActiveAndEnabled()) {
    stopped_ = false;
    Enter(controller_->defaultState());
  }
}

void Animator::Play(const std::string& state) {
  std::string who = object() ? object()->name() : "";
  if (!controller_) {
    WarnOnce("nocontroller",
             Format("Animator on '{0}' has no controller to play '{1}'", who, state));
    return;
  }
  int index = controller_->FindState(state);
  if (index < 0) {
    // Logged on each call, whereas the missing controller above is reported once per animator.
    Log::Warning(Format("Animator on '{0}': the controller has no state '{1}'", who, state));
    return;
  }
  stopped_ = false;
  Enter(index);
}

void Animator::SetTrigger(const std::string& name) {
  if (controller_ && !controller_->HasTrigger(name))
    WarnOnce("trigger:" + name,
             Format("Animator on '{0}': no transition of the controller uses the "
                    "trigger '{1}'",
                    object() ? object()->name() : "", name));
  // A name is stored at most once, so setting a trigger twice before an update still causes one
  // transition. It is stored even after the warning, because triggers outlive SetController and a
  // later controller may use it.
  if (!IsTriggerSet(name)) triggers_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
  triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), name), triggers_.end());
}

bool Animator::IsTriggerSet(std::string_view name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

// The state and its time are kept, so currentState and normalizedTime still answer afterwards.
void Animator::Stop() {
  stopped_ = true;
  ++generation_;
}

bool Animator::IsPlaying() const { return !stopped_ && state_ >= 0 && !finished_; }

const std::string& Animator::currentState() const {
  // The function returns a reference, so the empty name has to outlive the call.
  static const std::string kNone;
  return controller_ && state_ >= 0 ? controller_->states()[static_cast<size_t>(state_)].name
                                    : kNone;
}

float Animator::normalizedTime() const {
  if (!controller_ || state_ < 0) return 0;
  const AnimationClip* clip = controller_->states()[static_cast<size_t>(state_)].clip.get();
  double length = clip ? clip->length() : 0;
  // Avoids dividing by zero for an empty state or a clip of length 0: such a state counts as at
  // its start until its first update and as finished after it.
  if (length <= 0) return fresh_ ? 0.0f : 1.0f;
  // The time of a looping clip is not wrapped: 5 seconds into a clip of 2 gives 2.5, which is two
  // full loops and a half.
  return static_cast<float>(time_ / length);
}

// Only sets up the state; the pose changes at the next Sample. The generation moves on even when
// the same state is entered again, so events still pending from the earlier run are dropped. Bind
// comes last because it reads state_.
void Animator::Enter(int state) {
  state_ = state;
  time_ = 0;
  fresh_ = true;
  finished_ = false;
  ++generation_;
  Bind();
}

void Animator::Bind() {
  bindings_.clear();
  if (!controller_ || state_ < 0 || !object()) return;
  const AnimationClip* clip = controller_->states()[static_cast<size_t>(state_)].clip.get();
  if (!clip) return;
  // A binding is added for every track, found or not, because Sample pairs tracks and bindings by
  // index. Leaving one out would make later tracks write to the wrong objects.
  for (const ClipTrack& track : clip->tracks()) {
    Binding b;
    Transform* t = FindPath(transform(), track.path);
    if (!t) {
      WarnOnce("path:" + clip->path() + "|" + track.path,
               Format("Animator on '{0}': clip '{1}' animates '{2}', which is not there",
                      object()->name(), clip->name(), track.path));
    } else {
      b.transform = t;
      b.baseEuler = t->localEulerAngles();
      // The renderer is looked up only for tracks that need it, so a track that just moves an
      // object does not warn about a missing one. Without a renderer the transform is still
      // animated.
      if (track.color.any() || !track.sprites.empty()) {
        b.renderer = t->object()->GetComponent<SpriteRenderer>();
        if (!b.renderer)
          WarnOnce("renderer:" + clip->path() + "|" + track.path,
                   Format("Animator on '{0}': clip '{1}' animates the sprite of '{2}', which has "
                          "no SpriteRenderer",
                          object()->name(), clip->name(), t->object()->name()));
      }
    }
    bindings_.push_back(std::move(b));
  }
}

void Animator::Sample(const AnimationClip& clip, float t) {
  const auto& tracks = clip.tracks();
  for (size_t i = 0; i < tracks.size() && i < bindings_.size(); ++i) {
    const ClipTrack& track = tracks[i];
    Binding& b = bindings_[i];
    Transform* tr = b.transform.get();
    // A track whose path found no object has no transform and is passed over.
    if (!tr) continue;
    if (track.localPosition.any()) {
      Vec3 p = tr->localPosition();
      Apply(track.localPosition, t, p);
      if (!(p == tr->localPosition())) tr->SetLocalPosition(p);
    }
    if (track.localEulerAngles.any()) {
      // Starts from the stored angles, not from the current rotation: angles read back from a
      // quaternion can be a different triple for the same rotation, and mixing one curve into
      // those would make the object jump.
      Vec3 e = b.baseEuler;
      Apply(track.localEulerAngles, t, e);
      Quat q = Quat::Euler(e).Normalized();
      if (!(q == tr->localRotation())) tr->SetLocalRotation(q);
    }
    if (track.localScale.any()) {
      Vec3 s = tr->localScale();
      Apply(track.localScale, t, s);
      if (!(s == tr->localScale())) tr->SetLocalScale(s);
    }
    SpriteRenderer* r = b.renderer.get();
    // Only colour and sprites remain below, so skipping the rest of the track loses no transform
    // curve.
    if (!r) continue;
    if (track.color.any()) {
      Color c = r->color();
      if (track.color.r) c.r = track.color.r->Evaluate(t);
      if (track.color.g) c.g = track.color.g->Evaluate(t);
      if (track.color.b) c.b = track.color.b->Evaluate(t);
      if (track.color.a) c.a = track.color.a->Evaluate(t);
      r->SetColor(c);  // marks the frame changed only when the colour differs
    }
    if (!track.sprites.empty()) r->SetSprite(SpriteAt(track.sprites, t));
  }
}

// An equal generation means no Enter, SetController or Stop since the caller noted it. Hiding the
// animator or destroying its object does not change the generation, so those are checked
// separately.
bool Animator::StillRunning(std::uint64_t generation) const {
  return generation == generation_ && !stopped_ && isActiveAndEnabled() &&
         !object()->destroyPending();
}

bool Animator::CallEvent(const AnimationClip& clip, const ClipEvent& e, std::uint64_t generation) {
  // Every receiver gets the event, even when an earlier one changes playback.
  std::vector<Ref<Component>> receivers;
  // The receivers are gathered before any call, since an operation may add or remove components
  // and so change the list being walked. Each one is checked again just before its turn.
  for (const auto& c : object()->components())
    if (!c->destroyPending() && c->type() && c->type()->FindOperation(e.op))
      receivers.emplace_back(c.get());
  if (receivers.empty())
    WarnOnce("op:" + e.op, Format("Animation event '{0}' of clip '{1}': no component on '{2}' has "
                                  "this operation",
                                  e.op, clip.name(), object()->name()));
  for (const Ref<Component>& ref : receivers) {
    Component* c = ref.get();
    if (!c || c->destroyPending()) continue;
    const OperationInfo* info = c->type()->FindOperation(e.op);
    const OpArg arg = ArgumentFor(*info, e.arg);
    // A mismatch skips this receiver only; others with the same operation are still called.
    if (info->arg != OpArg::Kind::None && info->arg != arg.kind) {
      WarnOnce("arg:" + c->typeName() + "." + e.op,
               Format("Animation event '{0}' of clip '{1}' does not carry the argument that "
                      "{2}.{0} needs",
                      e.op, clip.name(), c->typeName()));
      continue;
    }
    c->CallOperation(e.op, arg);
  }
  return StillRunning(generation);
}

bool Animator::FireEvents(const AnimationClip& clip, double from, double to, bool includeFrom) {
  const auto& events = clip.events();
  if (events.empty()) return true;
  // Noted once for the whole window, so a change made by any event stops all later ones.
  std::uint64_t generation = generation_;
  // The start is left out because the previous update already fired it: in steps 0 to 0.5 and 0.5
  // to 1, an event at 0.5 fires in the first only. A state's first update includes the start, or
  // an event at 0 would be missed.
  auto inWindow = [&](double at) { return (includeFrom ? at >= from : at > from) && at <= to; };
  if (!clip.loop()) {
    for (const ClipEvent& e : events)
      if (inWindow(e.time) && !CallEvent(clip, e, generation)) return false;
    return true;
  }
  // A looping clip's event at clip time e happens at k * length + e in the state's time, for
  // every pass k; an event at the very end and one at 0 both fire where two passes meet.
  // Passes are counted in doubles: a very short clip may have passed more of them than an
  // integer holds.
  double length = clip.length();
  double last = std::floor(to / length);
  // Starting a pass early covers a division that rounds up to a whole pass; inWindow drops
  // whatever lies too early. For length 2, from 1.5 to 4.5, last is 2 and first is 0, giving 3
  // passes, and an event at 0 fires at 2 and at 4. For length 0.5, from 0 to 20, last is 40 and
  // first is 24, so only passes 24 to 40 are tried.
  double first = std::max({0.0, std::floor(from / length) - 1, last - kMaxLoopsPerUpdate});
  int passes = static_cast<int>(std::min<double>(last - first, kMaxLoopsPerUpdate)) + 1;
  for (int i = 0; i < passes; ++i)
    for (const ClipEvent& e : events)
      if (inWindow((first + i) * length + e.time) && !CallEvent(clip, e, generation)) return false;
  return true;
}

void Animator::Update(float deltaSeconds) {
  if (stopped_ || !controller_ || state_ < 0) return;
  // Held for the whole update: an event may replace the controller.
  std::shared_ptr<AnimatorController> controller = controller_;
  for (const AnimatorController::Transition& t : controller->transitions())
    if ((t.from == AnimatorController::kAnyState || t.from == state_) && IsTriggerSet(t.trigger)) {
      // The trigger is used up before the state is entered, and the break keeps the new state from
      // taking a second transition in the same update.
      ResetTrigger(t.trigger);
      Enter(t.to);
      break;
    }

  double remaining = std::max(0.0f, deltaSeconds);
  for (int hops = 0;; ++hops) {
    // The index fits the held controller on every hop, because an event that replaces the
    // controller ends the update below.
    const AnimatorController::State& state = controller->states()[static_cast<size_t>(state_)];
    std::shared_ptr<AnimationClip> clip = state.clip;
    double length = clip ? clip->length() : 0;
    bool loops = clip && clip->loop();
    double from = time_;
    bool includeFrom = fresh_;
    // Cleared before events run, since an event that enters a state sets it again and that must
    // stand.
    fresh_ = false;
    double to = finished_ ? length : from + remaining * state.speed;
    bool ended = false;
    double leftover = 0;
    // An empty state has length 0 and so ends at once. A finished state is kept out, or it would
    // end again on every update.
    if (!loops && !finished_ && to >= length) {
      ended = true;
      // Converts clip seconds back to frame seconds, as the next state has its own speed. At 0.9
      // of a clip of length 1, with 0.3 remaining and speed 2, to is 1.5 and 0.25 is left over.
      // Speed 0 would divide by zero.
      leftover = state.speed > 0 ? (to - length) / state.speed : 0;
      to = length;
    }
    // Stored before the events fire, so their handlers see the new time and a Play among them is
    // not overwritten.
    time_ = to;
    if (clip) {
      // Only the sampling time wraps; at exactly one length a looping clip shows its pose at 0.
      Sample(*clip, static_cast<float>(loops ? std::fmod(to, length) : to));
      // After a change the state index may belong to another controller, so nothing below may run.
      if (!FireEvents(*clip, from, to, includeFrom)) return;
    }
    if (!ended) return;
    if (state.next < 0) {
      finished_ = true;
      return;
    }
    Enter(state.next);
    // The ninth state entered in one update waits at 0 for the next one, and the time left over is
    // dropped.
    if (hops >= kMaxStateHops) return;
    remaining = leftover;
  }
}

void Animator::WarnOnce(const std::string& key, const std::string& text) {
  // Keys are kept for the animator's lifetime, so a warning does not return after a new Play or a
  // new controller.
  if (warned_.insert(key).second) Log::Warning(text);
}

void UpdateAnimators(World& world) {
  float dt = Time::deltaTime();
  // A snapshot: events may show, hide or create animators while they run.
  std::vector<Ref<Animator>> animators(Shown().begin(), Shown().end());
  for (const Ref<Animator>& ref : animators) {
    Animator* a = ref.get();
    // Checked at each animator's turn, as an earlier one's events may have hidden or destroyed it.
    // The list is shared by all worlds, hence the world test.
    if (!a || !a->object() || &a->object()->world() != &world || !a->isActiveAndEnabled() ||
        a->object()->destroyPending())
      continue;
    a->Update(dt);
  }
}

// Has to use the same transition test as Update, or a trigger set during a held pose would wait
// for a frame nobody asks for. A looping clip never finishes, so it needs frames for as long as it
// plays.
bool Animator::NeedsFrames() const {
  if (stopped_ || !controller_ || state_ < 0) return false;
  if (fresh_ || !finished_) return true;
  for (const AnimatorController::Transition& t : controller_->transitions())
    if ((t.from == AnimatorController::kAnyState || t.from == state_) && IsTriggerSet(t.trigger))
      return true;
  return false;
}

bool AnimatorsNeedFrames(const World& world) {
  // No snapshot is needed here, since nothing called in the loop changes the list.
  for (const Animator* a : Shown()) {
    if (a->object() && &a->object()->world() == &world && a->isActiveAndEnabled() &&
        !a->object()->destroyPending() && a->NeedsFrames())
      return true;
  }
  return false;
}

void RegisterAnimTypes() {
  AssetStore::RegisterLoader<AnimationClip>([](const std::string&, const std::string& path,
                                               const Json*,
                                               std::string* error) -> std::shared_ptr<void> {
    std::string text;
    if (!AssetStore::ReadText(path, text, error)) return nullptr;
    return AnimationClip::Parse(text, path, error);
  });
  AssetStore::RegisterLoader<AnimatorController>([](const std::string&, const std::string& path,
                                                    const Json*,
                                                    std::string* error) -> std::shared_ptr<void> {
    std::string text;
    if (!AssetStore::ReadText(path, text, error)) return nullptr;
    return AnimatorController::Parse(text, path, error);
  });
  RegisterComponent<Animator>("Animator");
}

}  // namespace engine
