// Tweens of transforms: moves and rotations in world space, scales and punches on local values.
//
// Every tween here is keyed by &transform, so IsTweening(transform) and KillTweens(transform)
// (or engine::IsTweening / engine::KillTweens with &transform) find them. The tweens of a
// transform are killed when its object is destroyed, and a step that finds its transform gone
// sets nothing and ends the tween, so a tween never outlives its object. An object that is
// already being destroyed gets no new tween (an empty handle).
#pragma once

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"

namespace engine {

// World position, whole or one world axis.
ValueTween<Vec3> TweenMove(Transform& t, Vec3 worldPosition, float duration);
ValueTween<float> TweenMoveX(Transform& t, float worldX, float duration);
ValueTween<float> TweenMoveY(Transform& t, float worldY, float duration);
// World rotation, the shorter way.
ValueTween<Quat> TweenRotate(Transform& t, Quat worldRotation, float duration);
ValueTween<Vec3> TweenLocalScale(Transform& t, Vec3 scale, float duration);
ValueTween<Vec3> TweenLocalScale(Transform& t, float uniformScale, float duration);

// Punches (see TweenManager::Punch): the local position, the local rotation as Euler degrees,
// or the local scale swings about its start and comes back to it.
Tween TweenPunchLocalPosition(Transform& t, Vec3 offset, float duration, int vibrato,
                              float elasticity);
Tween TweenPunchLocalRotation(Transform& t, Vec3 eulerDegrees, float duration, int vibrato,
                              float elasticity);
Tween TweenPunchLocalScale(Transform& t, Vec3 offset, float duration, int vibrato,
                           float elasticity);

// Stops, without completing, every tween of this transform; returns how many.
int KillTweens(Transform& t);
bool IsTweening(Transform& t);

}  // namespace engine
