// Value types of the engine: 2- and 3-component vectors, quaternions, colours and 4x4 matrices.
// Angles in the public interface are degrees; Euler angles are applied about Z, then X, then Y.
#pragma once

#include <cmath>

namespace engine {

// Supplies the small value types that positions, orientations and colours are computed with,
// mostly as inline arithmetic on plain floats. Values are copied and share no state. Angles enter
// Quat in degrees; AngleAxis halves them and turns them to radians, Euler multiplies three such
// rotations, and Rotate applies the result to a vector. Rotate and Inverse expect a unit
// quaternion, which AngleAxis yields up to rounding, so a long chain of products calls for
// Normalized.
inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};

constexpr Vec3 ToVec3(Vec2 v, float z = 0) { return {v.x, v.y, z}; }
constexpr Vec2 ToVec2(Vec3 v) { return {v.x, v.y}; }
inline float Length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float SqrLength(Vec3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float SqrLength(Vec2 v) { return v.x * v.x + v.y * v.y; }
// t is not clamped, so values outside [0, 1] extrapolate: Lerp(2, 6, 1.5) gives 8. Pass t through
// Clamp01 where that is unwanted.
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
constexpr float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat Identity() { return {}; }

  // The axis need not be unit length, because dividing the sine by len normalises it; a zero axis
  // gives the identity. For 90 degrees about (0, 0, 2), s is 0.7071 / 2, so z and w both come out
  // as 0.7071.
  static Quat AngleAxis(float degrees, Vec3 axis) {
    float len = Length(axis);
    if (len == 0) return {};
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
  }
  // Rotation about Z first, then X, then Y (each in degrees, about the fixed world axes).
  static Quat Euler(Vec3 degrees) {
    // The right-hand factor of a product acts first, so Z stands last. With (90, 0, 90), the
    // vector (1, 0, 0) turns to (0, 1, 0) about Z and then to (0, 0, 1) about X; swapping factors
    // changes the result.
    return AngleAxis(degrees.y, {0, 1, 0}) * AngleAxis(degrees.x, {1, 0, 0}) *
           AngleAxis(degrees.z, {0, 0, 1});
  }
  static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }

  constexpr Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
  // Inverse of a unit quaternion.
  constexpr Quat Inverse() const { return Conjugate(); }
  // Expands q * v * conjugate(q) into two cross products, which holds only for a unit quaternion.
  // For 90 degrees about Z and v = (1, 0, 0), t is (0, 1.414, 0), and the sum is (1, 0, 0) + (0,
  // 1, 0) + (-1, 0, 0) = (0, 1, 0).
  Vec3 Rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Cross(u, v) * 2.0f;
    return v + t * w + Cross(u, t);
  }
  Quat Normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n == 0) return {};
    return {x / n, y / n, z / n, w / n};
  }
  // Euler angles in degrees, each in [0, 360), such that Euler(EulerAngles()) == *this.
  Vec3 EulerAngles() const;

  // Compares components exactly, so q and -q are unequal although they turn vectors the same way.
  constexpr bool operator==(const Quat&) const = default;

 private:
  static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
};

inline float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Normalised linear interpolation along the shorter arc.
Quat Nlerp(Quat a, Quat b, float t);
// Angle in degrees between two orientations.
float AngleBetween(Quat a, Quat b);

struct Color {
  float r = 0, g = 0, b = 0, a = 0;
  constexpr Color() = default;
  // Alpha defaults to opaque here, whereas a default-constructed Color has alpha 0 and equals
  // Clear().
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr bool operator==(const Color&) const = default;
};

// Column-major 4x4 matrix, the layout GL expects.
struct Mat4 {
  // Starts as the identity. Column-major puts row r of column c at m[c * 4 + r].
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
  static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
  Mat4 operator*(const Mat4& o) const;
  Vec3 TransformPoint(Vec3 p) const;
  Vec3 TransformVector(Vec3 v) const;
};

}  // namespace engine
