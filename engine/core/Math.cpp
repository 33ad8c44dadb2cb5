// Out-of-line math: Euler decomposition, interpolation and matrices.
#include "engine/core/Math.h"

#include <algorithm>

namespace engine {

namespace {
// Turns quaternions into angles and matrices, and combines and applies those matrices. Storage is
// column by column: an element is m[column * 4 + row], with the translation in m[12] to m[14].
// Points are columns, so in a * b the right-hand matrix acts first. Angles from Quat::EulerAngles
// pass through Wrap360 and come out from 0 up to but not including 360.
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative such as -0.000001 plus 360 rounds to exactly 360 in float; this brings it back
  // to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

Vec3 Quat::EulerAngles() const {
  // q = Ry * Rx * Rz. Rotation matrix element r21 (row 2, col 1) = -sin(x).
  float sinX = 2.0f * (w * x - y * z);
  // Rounding can push the value just past 1, where asin would give NaN.
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sinX) > 0.99999f) {
    // Gimbal lock: fold Z into Y.
    ex = std::asin(sinX);
    // Near x = 90 degrees only y - z can be told apart (y + z near -90): y = 50 with z = 20 comes
    // back as y = 30, z = 0.
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0;
  } else {
    ex = std::asin(sinX);
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  }
  return {Wrap360(ex * kRadToDeg), Wrap360(ey * kRadToDeg), Wrap360(ez * kRadToDeg)};
}

Quat Nlerp(Quat a, Quat b, float t) {
  // q and -q are the same rotation; flipping one makes the blend take the shorter way.
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
         a.w + (b.w - a.w) * t};
  return r.Normalized();
}

float AngleBetween(Quat a, Quat b) {
  // The dot product is the cosine of half the angle: 0.7071 gives 45, doubled to 90 degrees. The
  // min keeps acos within its domain.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
  Mat4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // Each scale factor multiplies a whole column, so a point is scaled first, then rotated, then
  // moved.
  r.m[0] = (1 - 2 * (yy + zz)) * s.x;
  r.m[1] = (2 * (xy + wz)) * s.x;
  r.m[2] = (2 * (xz - wy)) * s.x;
  r.m[3] = 0;
  r.m[4] = (2 * (xy - wz)) * s.y;
  r.m[5] = (1 - 2 * (xx + zz)) * s.y;
  r.m[6] = (2 * (yz + wx)) * s.y;
  r.m[7] = 0;
  r.m[8] = (2 * (xz + wy)) * s.z;
  r.m[9] = (2 * (yz - wx)) * s.z;
  r.m[10] = (1 - 2 * (xx + yy)) * s.z;
  r.m[11] = 0;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  r.m[15] = 1;
  return r;
}

Mat4 Mat4::Ortho(float l, float r, float b, float t, float n, float f) {
  Mat4 o;
  // Maps l..r and b..t to -1..1: with l = 0 and r = 10, x = 10 gives 0.2 * 10 - 1 = 1. For depth,
  // z = -n becomes -1 and z = -f becomes 1.
  o.m[0] = 2 / (r - l);
  o.m[5] = 2 / (t - b);
  o.m[10] = -2 / (f - n);
  o.m[12] = -(r + l) / (r - l);
  o.m[13] = -(t + b) / (t - b);
  o.m[14] = -(f + n) / (f - n);
  return o;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = v;
    }
  return r;
}

Vec3 Mat4::TransformPoint(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation, as suits directions and offsets.
Vec3 Mat4::TransformVector(Vec3 v) const {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

}  // namespace engine
