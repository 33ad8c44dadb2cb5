// Vector helpers: a copy with one component replaced, and rounding to decimal places.
#pragma once

#include "engine/core/Math.h"

namespace VectorExtensions {

constexpr engine::Vec3 WithX(engine::Vec3 v, float x) { return {x, v.y, v.z}; }
constexpr engine::Vec3 WithY(engine::Vec3 v, float y) { return {v.x, y, v.z}; }
constexpr engine::Vec3 WithZ(engine::Vec3 v, float z) { return {v.x, v.y, z}; }

constexpr engine::Vec2 WithX(engine::Vec2 v, float x) { return {x, v.y}; }
constexpr engine::Vec2 WithY(engine::Vec2 v, float y) { return {v.x, y}; }
// Lifts a 2D point into 3D at the given depth.
constexpr engine::Vec3 WithZ(engine::Vec2 v, float z) { return {v.x, v.y, z}; }

// Both components rounded to `decimals` places, a tie (exactly half) going to the even
// neighbour: (2.5, 3.5) at 0 places is (2, 4), (1.25, -2.5) at 1 place is (1.2, -2.5).
// A negative count rounds to tens, hundreds, ... A component too large to carry the asked
// places, or not finite, is returned as it is.
engine::Vec2 Round(engine::Vec2 v, int decimals);

}  // namespace VectorExtensions
