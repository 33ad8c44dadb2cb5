// Transforms and scene objects.
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/World.h"

namespace engine {

// ---- Transform ----

int Transform::siblingIndex() const {
  // A root always reports 0, whatever other roots exist, because only a parent keeps an ordered
  // child list.
  if (!parent_) return 0;
  auto& c = parent_->children_;
  return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  // The walk starts at this transform itself, so a transform counts as a child of itself; a null
  // ancestor gives false.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_ || newParent == this) return;
  // Under one of its own descendants would make a cycle (a leaf has none: no walk up).
  if (newParent && !children_.empty() && newParent->IsChildOf(this)) return;
  // Taken before any relinking, since the refresh below overwrites the cached flag and
  // ActiveChanged needs the old value to compare with.
  bool wasActive = owner_->activeInHierarchy();
  Vec3 wp{}, ws{};
  Quat wr{};
  // World values are computed through the parent chain, so they must be read while the old parent
  // is still linked.
  if (worldPositionStays) {
    wp = position();
    wr = rotation();
    ws = lossyScale();
  }
  if (parent_) {
    auto& c = parent_->children_;
    // Removal keeps the order of the remaining siblings; under the new parent this transform goes
    // last.
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  owner_->RefreshActiveInHierarchy();
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    // The local scale is the world scale divided by the new parent's, per axis: world 6 under a
    // parent of 2 gives 3. An axis where the parent's scale is 0 cannot be divided and takes the
    // world value as it is.
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                   ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  owner_->world().changes().Mark();
  // Comes last, so that whatever the world does in response sees the finished links, flags and
  // transform.
  owner_->ActiveChanged(wasActive);
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  owner_->world().changes().Mark();
}

void Transform::SetLocalRotation(Quat q) {
  localRotation_ = q.Normalized();
  owner_->world().changes().Mark();
}

void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  owner_->world().changes().Mark();
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return parent_->localToWorld().TransformPoint(localPosition_);
}

void Transform::SetPosition(Vec3 world) {
  if (!parent_) {
    SetLocalPosition(world);
    return;
  }
  // The parent's inverse is used, not this transform's own, because a local position is expressed
  // in the parent's space.
  SetLocalPosition(parent_->InverseTransformPoint(world));
}

namespace {

// Calls f on each transform from the root down to t, without recursion, so that products come
// out in the order (root * ... * parent) * t, as the tree is meant to be read.
template <class F>
void FromRootDown(const Transform* t, F f) {
  // Deep enough for every real tree without touching the heap.
  constexpr std::size_t kInline = 32;
  const Transform* inlineChain[kInline];
  std::vector<const Transform*> heapChain;
  std::size_t n = 0;
  for (const Transform* p = t; p; p = p->parent()) {
    if (n < kInline) {
      inlineChain[n] = p;
    } else {
      // On the 33rd transform the 32 gathered so far are copied over once; from then on the heap
      // list holds the whole chain.
      if (heapChain.empty()) heapChain.assign(inlineChain, inlineChain + kInline);
      heapChain.push_back(p);
    }
    ++n;
  }
  const Transform* const* chain = heapChain.empty() ? inlineChain : heapChain.data();
  // The chain was gathered from t up to the root, so it is walked backwards, from n - 1 down to 0.
  for (std::size_t i = n; i-- > 0;) f(*chain[i]);
}

}  // namespace

Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  bool first = true;
  Quat q{};
  FromRootDown(this, [&](const Transform& t) {
    q = first ? t.localRotation_ : q * t.localRotation_;
    first = false;
  });
  return q;
}

void Transform::SetRotation(Quat world) {
  if (!parent_) {
    SetLocalRotation(world);
    return;
  }
  // World rotation is parent * local, so the parent's inverse must stand on the left.
  SetLocalRotation(parent_->rotation().Inverse() * world);
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s = Vec3::Scale(s, p->localScale_);
  return s;
}

Mat4 Transform::localToWorld() const {
  if (!parent_) return Mat4::TRS(localPosition_, localRotation_, localScale_);
  bool first = true;
  Mat4 m{};
  FromRootDown(this, [&](const Transform& t) {
    const Mat4 local = Mat4::TRS(t.localPosition_, t.localRotation_, t.localScale_);
    m = first ? local : m * local;
    first = false;
  });
  return m;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  // Undoes translation, then rotation, then scale, the reverse of how they are applied. With no
  // rotation, position 10 and scale 2, world 16 becomes 6, then 3. An axis with scale 0 yields 0
  // instead of a division by zero.
  Vec3 rel = world - position();
  Vec3 unrotated = rotation().Inverse().Rotate(rel);
  Vec3 s = lossyScale();
  return {s.x != 0 ? unrotated.x / s.x : 0, s.y != 0 ? unrotated.y / s.y : 0,
          s.z != 0 ? unrotated.z / s.z : 0};
}

// ---- SceneObject ----

SceneObject::SceneObject(World* world, std::string name)
    : world_(world), name_(std::move(name)), transform_(this) {}

SceneObject::~SceneObject() {
  // Components go first, while the object is still whole.
  components_.clear();
}

void SceneObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.parent_;
  // Relies on the parent's cached flag being right already; ancestors are not walked.
  activeInHierarchy_ = activeSelf_ && (!parent || parent->owner_->activeInHierarchy_);
  std::vector<Transform*> todo(transform_.children_.begin(), transform_.children_.end());
  while (!todo.empty()) {
    Transform* t = todo.back();
    todo.pop_back();
    SceneObject* o = t->owner_;
    // Children are queued only after their parent's flag is written, so the parent's value read
    // here is current.
    const bool now = o->activeSelf_ && t->parent_->owner_->activeInHierarchy_;
    // A subtree already right stays right.
    if (now == o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = now;
    todo.insert(todo.end(), t->children_.begin(), t->children_.end());
  }
}

void SceneObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  world_->changes().Mark();
  ActiveChanged(was);
}

void SceneObject::ActiveChanged(bool wasActive) {
  bool now = activeInHierarchy();
  // While the content loader is building the object the flags still change, but the world is not
  // told.
  if (now == wasActive || building_) return;
  if (now)
    world_->ObjectActivated(this);
  else
    world_->ObjectDeactivated(this);
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner is set before the world is handed the component. The raw pointer stays valid after
  // the move, as only ownership passes to the list.
  raw->object_ = this;
  components_.push_back(std::move(c));
  world_->ComponentAttached(raw);
  return raw;
}

}  // namespace engine
