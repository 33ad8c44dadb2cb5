// Transform tweens over the transform's getters and setters, tied to the object's life.
#include "engine/tween/TransformTweens.h"

#include <functional>
#include <memory>

#include "engine/core/SceneObject.h"

namespace engine {

namespace {

// Put on an object when its transform first gets a tween: its teardown kills the transform's
// tweens, so that neither a tween nor "is tweening" outlives the object (a new object may later
// live at the same address).
class TransformTweenGuard final : public Component {
 public:
  void OnDestroyed() override { KillTweens(&transform()); }
};

bool Prepare(Transform& t) {
  SceneObject* o = t.object();
  // Adding a component to an object that is being torn down could disturb that teardown.
  if (!o || !o->alive() || o->destroyPending()) return false;
  if (!o->GetComponent<TransformTweenGuard>()) o->AddComponent<TransformTweenGuard>();
  return true;
}

// Getter and setter over a transform that may go away: the getter then reads a default and
// the setter ends the tween (only this one: `self` is its handle, filled in once made).
template <class V>
std::function<V()> Getter(Ref<Transform> ref, std::function<V(Transform&)> get) {
  return [ref, get] {
    Transform* p = ref.get();
    return p ? get(*p) : V{};
  };
}
template <class V, class H>
std::function<void(V)> Setter(Ref<Transform> ref, std::function<void(Transform&, V)> set,
                              std::shared_ptr<H> self) {
  return [ref, set, self](V v) {
    if (Transform* p = ref.get())
      set(*p, v);
    else
      self->Kill();
  };
}

template <class V>
ValueTween<V> Make(Transform& t, std::function<V(Transform&)> get,
                   std::function<void(Transform&, V)> set, V end, float duration) {
  if (!Prepare(t)) return {};
  Ref<Transform> ref(&t);
  auto self = std::make_shared<ValueTween<V>>();
  ValueTween<V> tween = TweenTo(&t, Getter<V>(ref, get), Setter<V>(ref, set, self), end, duration);
  *self = tween;
  return tween;
}

ValueTween<float> MoveAxis(Transform& t, VectorAxis axis, float end, float duration) {
  if (!Prepare(t)) return {};
  Ref<Transform> ref(&t);
  auto self = std::make_shared<ValueTween<float>>();
  ValueTween<float> tween =
      TweenAxis(&t, Getter<Vec3>(ref, [](Transform& x) { return x.position(); }),
                Setter<Vec3>(ref, std::function<void(Transform&, Vec3)>([](Transform& x, Vec3 v) {
                               x.SetPosition(v);
                             }),
                             self),
                axis, end, duration);
  *self = tween;
  return tween;
}

Tween Punch(Transform& t, std::function<Vec3(Transform&)> get,
            std::function<void(Transform&, Vec3)> set, Vec3 offset, float duration, int vibrato,
            float elasticity) {
  if (!Prepare(t)) return {};
  Ref<Transform> ref(&t);
  auto self = std::make_shared<Tween>();
  Tween tween = TweenPunch(&t, Getter<Vec3>(ref, get), Setter<Vec3>(ref, set, self), offset,
                           duration, vibrato, elasticity);
  *self = tween;
  return tween;
}

}  // namespace

ValueTween<Vec3> TweenMove(Transform& t, Vec3 worldPosition, float duration) {
  return Make<Vec3>(
      t, [](Transform& x) { return x.position(); }, [](Transform& x, Vec3 v) { x.SetPosition(v); },
      worldPosition, duration);
}

ValueTween<float> TweenMoveX(Transform& t, float worldX, float duration) {
  return MoveAxis(t, VectorAxis::X, worldX, duration);
}

ValueTween<float> TweenMoveY(Transform& t, float worldY, float duration) {
  return MoveAxis(t, VectorAxis::Y, worldY, duration);
}

ValueTween<Quat> TweenRotate(Transform& t, Quat worldRotation, float duration) {
  return Make<Quat>(
      t, [](Transform& x) { return x.rotation(); }, [](Transform& x, Quat q) { x.SetRotation(q); },
      worldRotation, duration);
}

ValueTween<Vec3> TweenLocalScale(Transform& t, Vec3 scale, float duration) {
  return Make<Vec3>(
      t, [](Transform& x) { return x.localScale(); },
      [](Transform& x, Vec3 v) { x.SetLocalScale(v); }, scale, duration);
}

ValueTween<Vec3> TweenLocalScale(Transform& t, float uniformScale, float duration) {
  return TweenLocalScale(t, Vec3{uniformScale, uniformScale, uniformScale}, duration);
}

Tween TweenPunchLocalPosition(Transform& t, Vec3 offset, float duration, int vibrato,
                              float elasticity) {
  return Punch(
      t, [](Transform& x) { return x.localPosition(); },
      [](Transform& x, Vec3 v) { x.SetLocalPosition(v); }, offset, duration, vibrato, elasticity);
}

Tween TweenPunchLocalRotation(Transform& t, Vec3 eulerDegrees, float duration, int vibrato,
                              float elasticity) {
  // On Euler angles, so that a punch of -15 degrees about z swings through both sides of the
  // start (a quaternion has no notion of a side).
  return Punch(
      t, [](Transform& x) { return x.localEulerAngles(); },
      [](Transform& x, Vec3 v) { x.SetLocalEulerAngles(v); }, eulerDegrees, duration, vibrato,
      elasticity);
}

Tween TweenPunchLocalScale(Transform& t, Vec3 offset, float duration, int vibrato,
                           float elasticity) {
  return Punch(
      t, [](Transform& x) { return x.localScale(); },
      [](Transform& x, Vec3 v) { x.SetLocalScale(v); }, offset, duration, vibrato, elasticity);
}

int KillTweens(Transform& t) { return engine::KillTweens(static_cast<const void*>(&t)); }

bool IsTweening(Transform& t) { return engine::IsTweening(static_cast<const void*>(&t)); }

}  // namespace engine
