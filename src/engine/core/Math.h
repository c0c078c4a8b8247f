#pragma once
// Math in the game's conventions: x right, y up, z forward (left-handed), angles in degrees.
// A positive yaw (about y) turns +z towards +x, a positive roll (about z) turns +x towards +y,
// a positive pitch (about x) turns +z towards -y. Numerically these are GLM's plain axis
// rotations, so only the renderer ever converts to OpenGL's view space.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace cs {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Where a thing stands and which way it faces (a body drawn between two steps, a recorded car).
struct Placement {
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

namespace vec3 {
inline constexpr Vec3 zero{0, 0, 0};
inline constexpr Vec3 one{1, 1, 1};
inline constexpr Vec3 up{0, 1, 0};
inline constexpr Vec3 right{1, 0, 0};
inline constexpr Vec3 forward{0, 0, 1};
} // namespace vec3

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

inline Quat Identity() { return Quat(1, 0, 0, 0); }
Quat AngleAxis(float degrees, Vec3 axis);
// Euler angles in degrees, composed z first, then x, then y (roll, pitch, yaw).
Quat Euler(float pitchX, float yawY, float rollZ);
inline Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
Vec3 EulerAngles(Quat q); // inverse of Euler, each angle in 0..360
float EulerAngleZ(Quat q); // EulerAngles(q).z, the same bits, without the other two
// Angle in degrees (0..360) and unit axis of a rotation; the identity gives 0 about +x.
void ToAngleAxis(Quat q, float& degrees, Vec3& axis);
float Angle(Quat a, Quat b);        // smallest angle between two orientations, 0..180
float AngleBetween(Vec3 a, Vec3 b); // degrees, 0..180

float MoveTowards(float current, float target, float maxDelta); // never overshoots
Quat Slerp(Quat a, Quat b, float t);                             // t limited to 0..1
// Vectors as directions from the origin: the direction turns by t of the angle between
// them and the length moves by t from one length to the other. t limited to 0..1.
Vec3 Slerp(Vec3 a, Vec3 b, float t);
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
float DeltaAngle(float current, float target); // shortest signed difference, -180..180
float WrapAngle(float degrees);                // into -180..180 (180 stays 180)
Vec3 ClampMagnitude(Vec3 v, float maxLength);
inline float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
float RoundHalfToEven(float v);

} // namespace cs
