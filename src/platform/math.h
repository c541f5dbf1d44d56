// Space and rotation for the whole game, on GLM.
//
// Metres, seconds, kilograms. Y is up, Z is forward, X is right (left-handed: with forward (0,0,1),
// right is (1,0,0)). Angles in data and game code are degrees. Euler angles (x, y, z) apply roll z
// first, then pitch x, then yaw y: rotation = yaw(y) * pitch(x) * roll(z). A positive pitch tips the
// forward axis down, so Euler (-90, 0, 0) points it straight up. Euler angles read back in [0, 360).
// Quaternions are written (x, y, z, w). Interpolation helpers clamp their fraction to [0, 1].
// Nothing else in the game converts angles.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <limits>

namespace sky {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

// RGBA colour, components in [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Color& o) const { return !(*this == o); }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
};

namespace math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline Vec3 forward() { return {0, 0, 1}; }
inline Vec3 back() { return {0, 0, -1}; }
inline Vec3 up() { return {0, 1, 0}; }
inline Vec3 down() { return {0, -1, 0}; }
inline Vec3 right() { return {1, 0, 0}; }
inline Vec3 left() { return {-1, 0, 0}; }
inline Quat identity() { return Quat(1, 0, 0, 0); }

// Quaternion from its components in (x, y, z, w) order.
inline Quat quat(float x, float y, float z, float w) { return Quat(w, x, y, z); }

// Rotation from Euler angles in degrees: yaw(y) * pitch(x) * roll(z).
Quat euler(float x, float y, float z);
inline Quat euler(const Vec3& deg) { return euler(deg.x, deg.y, deg.z); }
// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 eulerAngles(const Quat& q);
// Rotation of `deg` degrees about `axis` (need not be normalised).
Quat angleAxis(float deg, const Vec3& axis);
// Angle in degrees and unit axis of a rotation.
void toAngleAxis(const Quat& q, float& deg, Vec3& axis);
// Rotation whose forward axis is `forward` and whose up axis is as close to `up` as possible.
// A zero forward gives the identity.
Quat lookRotation(const Vec3& forward, const Vec3& up = {0, 1, 0});
// Shortest rotation taking direction `from` to direction `to`.
Quat fromToRotation(const Vec3& from, const Vec3& to);
inline Vec3 rotate(const Quat& q, const Vec3& v) { return q * v; }
Quat inverse(const Quat& q);

// Angle in degrees between two rotations / two directions (0 to 180).
float angle(const Quat& a, const Quat& b);
float angle(const Vec3& a, const Vec3& b);
// Angle from `from` to `to` in degrees, signed by the turn about `axis` (-180 to 180).
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);

float clamp(float v, float lo, float hi);
int clamp(int v, int lo, int hi);
float clamp01(float v);
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Color lerp(const Color& a, const Color& b, float t);
float lerpUnclamped(float a, float b, float t);
Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t);
Quat slerp(const Quat& a, const Quat& b, float t);
Quat lerp(const Quat& a, const Quat& b, float t);  // normalised linear blend
float inverseLerp(float a, float b, float v);
float lerpAngle(float a, float b, float t);
// Signed shortest difference from angle a to angle b, in (-180, 180].
float deltaAngle(float a, float b);
float moveTowards(float current, float target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta);
// Value that bounces between 0 and length.
float pingPong(float t, float length);
// Value that wraps into [0, length).
float repeat(float t, float length);
float sign(float v);  // 1 for v >= 0, else -1
bool approximately(float a, float b);
// Critically damped spring toward target; velocity is carried between calls.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kInfinity);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = kInfinity);
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = kInfinity);

float length(const Vec3& v);
float sqrLength(const Vec3& v);
float distance(const Vec3& a, const Vec3& b);
Vec3 normalize(const Vec3& v);  // zero stays zero
float dot(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
Vec3 project(const Vec3& v, const Vec3& onNormal);
Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal);
Vec3 reflect(const Vec3& v, const Vec3& normal);
Vec3 clampMagnitude(const Vec3& v, float maxLength);

// Model matrix of a translation, rotation and scale.
Mat4 trs(const Vec3& position, const Quat& rotation, const Vec3& scale);

}  // namespace math
}  // namespace sky
