/*
 * Rotation, angle and vector helpers in degrees, built on GLM. Fmod360 and Wrap360 bring angles
 * into range for the public functions, and RotatedBasis normalises a quaternion before its angles
 * are read. Inverse sine and cosine get limited input, since rounding can push a cosine just past
 * 1 and make the result NaN. Vectors and axes too short to have a direction take an early exit.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace cs {

Quat AngleAxis(float degrees, Vec3 axis) {
  float len = glm::length(axis);
  if (len < 1e-12f) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat Euler(float x, float y, float z) {
  return AngleAxis(y, vec3::up) * AngleAxis(x, vec3::right) * AngleAxis(z, vec3::forward);
}

// fmod by 360 of a value already inside (-360, 360) is that value: skip the library call.
static float Fmod360(float a) { return a > -360.0f && a < 360.0f ? a : std::fmod(a, 360.0f); }

static float Wrap360(float a) {
  a = Fmod360(a);
  if (a < 0) a += 360.0f;
  return a;
}

static glm::mat3 RotatedBasis(Quat q) { return glm::mat3_cast(glm::normalize(q)); }

Vec3 EulerAngles(Quat q) {
  // q = Ry * Rx * Rz; read the angles off the rotated basis.
  glm::mat3 m = RotatedBasis(q);
  Vec3 f = m[2]; // image of +z
  Vec3 u = m[1]; // image of +y
  // With this order f.y is -sin(pitch), so pitch lies in -90..90 before wrapping; -30 is returned
  // as 330.
  float x = std::asin(Clamp(-f.y, -1, 1));
  float y = std::atan2(f.x, f.z);
  Vec3 r = m[0];
  // r.y and u.y are the sine and cosine of roll, both scaled by cos(pitch), which atan2 cancels.
  // At a pitch of 90 both vanish and roll can't be told from yaw.
  float z = std::atan2(r.y, u.y);
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

float EulerAngleZ(Quat q) {
  glm::mat3 m = RotatedBasis(q);
  return Wrap360(std::atan2(m[0].y, m[1].y) * kRad2Deg);
}

void ToAngleAxis(Quat q, float& degrees, Vec3& axis) {
  q = glm::normalize(q);
  float w = Clamp(q.w, -1, 1);
  float angle = 2.0f * std::acos(w);
  float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
  // With almost no turn the division by s below would blow up, so a fixed axis is given.
  if (s < 1e-6f) {
    degrees = 0;
    axis = vec3::right;
    return;
  }
  degrees = angle * kRad2Deg;
  axis = Vec3(q.x, q.y, q.z) / s;
}

float Angle(Quat a, Quat b) {
  // q and -q are the same rotation, hence the absolute value.
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return d >= 1.0f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

float AngleBetween(Vec3 a, Vec3 b) {
  float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0;
  return std::acos(Clamp(glm::dot(a, b) / denom, -1, 1)) * kRad2Deg;
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Quat Slerp(Quat a, Quat b, float t) { return glm::normalize(glm::slerp(a, b, Clamp01(t))); }

Vec3 Slerp(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-9f || lb < 1e-9f) return a + (b - a) * t;
  Vec3 da = a / la, db = b / lb;
  float cosw = Clamp(glm::dot(da, db), -1, 1);
  float omega = std::acos(cosw);
  Vec3 dir;
  // sin(omega) is close to 0 here, and the general formula would divide by it.
  if (omega < 1e-5f) {
    dir = glm::normalize(da + (db - da) * t);
  } else if (omega > 3.14159f) {
    // Opposite directions: turn about any axis perpendicular to a.
    Vec3 axis = std::fabs(da.x) < 0.9f ? glm::cross(da, vec3::right) : glm::cross(da, vec3::up);
    dir = glm::angleAxis(omega * t, glm::normalize(axis)) * da;
  } else {
    float s = std::sin(omega);
    dir = da * (std::sin((1 - t) * omega) / s) + db * (std::sin(t * omega) / s);
  }
  return dir * (la + (lb - la) * t);
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle <= 0) return to;
  return glm::normalize(glm::slerp(from, to, std::min(1.0f, maxDegrees / angle)));
}

float WrapAngle(float degrees) {
  float a = Fmod360(degrees);
  if (a > 180.0f) a -= 360.0f;
  if (a < -180.0f) a += 360.0f;
  return a;
}

float DeltaAngle(float current, float target) {
  // From 350 to 10 this gives -340, then 20. An exact half turn comes out as 180, where WrapAngle
  // keeps -180.
  float d = Fmod360(target - current);
  if (d < 0) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
  float l2 = glm::dot(v, v);
  if (l2 > maxLength * maxLength) return v * (maxLength / std::sqrt(l2));
  return v;
}

float RoundHalfToEven(float v) { return std::nearbyint(v); } // default rounding mode is to-nearest-even

} // namespace cs
