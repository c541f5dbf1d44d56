/*
 * Computes rotations, angles, eased values and vector results from its arguments alone; the only
 * thing carried between calls is the velocity that the caller of a smoothDamp function holds.
 * Angles come in and go out in degrees and are radians only around GLM and trigonometric calls.
 * normalize() turns a vanishing vector into exact zero, which the rotation builders test for to
 * fall back to identity. The angle helpers rest on repeat(), through deltaAngle(), to take the
 * short way round.
 */
#include "platform/math.h"

#include <algorithm>
#include <cmath>

namespace sky::math {

Quat angleAxis(float deg, const Vec3& axis) {
  Vec3 n = normalize(axis);
  // GLM needs a unit axis, and a zero one cannot be made into one.
  if (sqrLength(n) == 0) return identity();
  return glm::angleAxis(deg * kDeg2Rad, n);
}

Quat euler(float x, float y, float z) {
  // The axes are unit vectors already, which angleAxis's normalising would give back exactly.
  return glm::angleAxis(y * kDeg2Rad, up()) * glm::angleAxis(x * kDeg2Rad, right()) *
         glm::angleAxis(z * kDeg2Rad, forward());
}

static float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  // fmod keeps the sign of its input, so -90 becomes 270 here. A tiny negative value can round to
  // exactly 360 in this addition, which the next check brings back to 0.
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// Reads the angles off the rotated axes: forward's y is -sin(pitch), forward's x and z give yaw,
// and the y parts of right and up are sin(roll) and cos(roll), both scaled by cos(pitch). That
// scale vanishes near vertical, hence the separate branch. Euler (-90, 0, 0) has f.y = 1, so x is
// -90 and reads back as 270.
Vec3 eulerAngles(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  Vec3 f = q * forward();
  Vec3 r = q * right();
  Vec3 u = q * up();
  // Rounding can push the value just past 1, where asin gives NaN.
  float sx = clamp(-f.y, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) > 0.99999f) {
    // Looking straight up or down: yaw and roll share one axis; put it all in yaw.
    z = 0;
    y = std::atan2(-r.z, r.x);
  } else {
    y = std::atan2(f.x, f.z);
    z = std::atan2(r.y, u.y);
  }
  return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

void toAngleAxis(const Quat& qIn, float& deg, Vec3& axis) {
  Quat q = glm::normalize(qIn);
  // q and -q are the same rotation; a non-negative w picks the one whose angle is at most 180.
  if (q.w < 0) q = -q;
  float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
  deg = 2.0f * std::acos(clamp(q.w, -1.0f, 1.0f)) * kRad2Deg;
  // s is the sine of half the angle. Near no rotation the axis is undefined and dividing by s
  // would blow up, so a fixed unit axis stands in.
  axis = s < 1e-6f ? right() : Vec3(q.x, q.y, q.z) / s;
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
  Vec3 f = normalize(forwardIn);
  if (sqrLength(f) == 0) return identity();
  // The operand order sets the handedness: up (0,1,0) crossed with forward (0,0,1) gives right
  // (1,0,0). Swapping them would mirror the axes, and the matrix would no longer be a rotation.
  Vec3 r = cross(upIn, f);
  if (sqrLength(r) < 1e-12f) {
    // Up is parallel to forward: pick any perpendicular right axis.
    r = cross(std::abs(f.y) < 0.9f ? up() : forward(), f);
  }
  r = normalize(r);
  Vec3 u = cross(f, r);
  Mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = normalize(from), b = normalize(to);
  if (sqrLength(a) == 0 || sqrLength(b) == 0) return identity();
  float d = dot(a, b);
  if (d > 0.999999f) return identity();
  // Opposite directions have a cross product near zero, so any perpendicular axis serves for the
  // half turn. The second choice covers a direction lying along the right axis itself.
  if (d < -0.999999f) {
    Vec3 axis = cross(right(), a);
    if (sqrLength(axis) < 1e-6f) axis = cross(up(), a);
    return angleAxis(180.0f, axis);
  }
  Vec3 c = cross(a, b);
  // (1 + cos, sin * axis) is a multiple of the half-angle quaternion, so normalising is enough and
  // no trigonometry is needed. For a 90 degree turn, w = 1 and a unit cross product normalise to
  // about 0.707 each.
  return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat inverse(const Quat& q) { return glm::inverse(q); }

float angle(const Quat& a, const Quat& b) {
  // The absolute value makes q and -q count as equal; the upper limit keeps rounding out of acos.
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  // acos is very coarse near 1, so differences below about 0.05 degrees are reported as 0.
  return d > 0.9999999f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

float angle(const Vec3& a, const Vec3& b) {
  float den = std::sqrt(sqrLength(a) * sqrLength(b));
  if (den < 1e-15f) return 0;
  return std::acos(clamp(dot(a, b) / den, -1.0f, 1.0f)) * kRad2Deg;
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  float a = angle(from, to);
  return dot(axis, cross(from, to)) < 0 ? -a : a;
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float total = angle(from, to);
  // Avoids dividing by zero below. Otherwise 30 degrees allowed out of 90 gives a fraction of 1/3.
  if (total == 0) return to;
  return slerp(from, to, std::min(1.0f, maxDegrees / total));
}

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Color lerp(const Color& a, const Color& b, float t) {
  t = clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

Quat slerp(const Quat& a, const Quat& b, float t) {
  return glm::normalize(glm::slerp(glm::normalize(a), glm::normalize(b), clamp01(t)));
}

Quat lerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  // Flips b when it lies in the opposite half, so that the blend takes the shorter way round.
  Quat bb = glm::dot(a, b) < 0 ? -b : b;
  return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                             a.z + (bb.z - a.z) * t));
}

float inverseLerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }

// From 350 to 10 the raw -340 wraps to 20; from 10 to 350 the 340 becomes -20.
float deltaAngle(float a, float b) {
  float d = repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// The result is not wrapped: halfway from 350 to 10 is 360.
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + sign(target - current) * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
  float d = deltaAngle(current, target);
  if (-maxDelta < d && d < maxDelta) return target;
  // current + d is the target's equivalent on the short side, so the result can leave [0, 360):
  // from 350 towards 10 by 15 gives 365.
  return moveTowards(current, current + d, maxDelta);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta) {
  Vec3 d = target - current;
  float len = length(d);
  // The zero test matters when maxDistanceDelta is negative, as the first test then fails and d /
  // len would divide by zero.
  if (len <= maxDistanceDelta || len == 0) return target;
  return current + d / len * maxDistanceDelta;
}

float repeat(float t, float length) {
  if (length == 0) return 0;
  // floor rather than truncation makes negatives wrap upwards: -90 over 360 gives 270. The clamp
  // catches rounding at the ends.
  return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
  if (length == 0) return 0;
  // One full bounce is twice the length: for length 3, t = 4 stays 4 and gives 3 - |4 - 3| = 2.
  t = repeat(t, length * 2.0f);
  return length - std::abs(t - length);
}

float sign(float v) { return v >= 0 ? 1.0f : -1.0f; }

bool approximately(float a, float b) {
  // The tolerance is relative for magnitudes above 8 and a fixed 8e-6 below, so values near zero
  // can still match.
  return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-6f * 8);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance to the target is what limits the speed; target is moved to match, and
  // original keeps the real one for the overshoot test.
  change = clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * expo;
  float out = target + (change + temp) * expo;
  // Never overshoot the target.
  if ((original - current > 0) == (out > original)) {
    out = original;
    velocity = deltaTime > 0 ? (out - original) / deltaTime : 0;
  }
  return out;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float expo = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  // Limits the length of the whole offset, not each axis, so the direction of motion is kept.
  Vec3 change = clampMagnitude(current - target, maxSpeed * smoothTime);
  Vec3 clampedTarget = current - change;
  Vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * expo;
  Vec3 out = clampedTarget + (change + temp) * expo;
  // A positive dot product means the result lies beyond the target as seen from current.
  if (dot(target - current, out - target) > 0) {
    out = target;
    velocity = Vec3(0);
  }
  return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  // Moves the target to within half a turn of current, so the spring never goes the long way
  // round.
  target = current + deltaAngle(current, target);
  return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

float length(const Vec3& v) { return std::sqrt(sqrLength(v)); }
float sqrLength(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float distance(const Vec3& a, const Vec3& b) { return length(a - b); }
Vec3 normalize(const Vec3& v) {
  float len = length(v);
  return len > 1e-12f ? v / len : Vec3(0);
}
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }
Vec3 project(const Vec3& v, const Vec3& onNormal) {
  float sq = sqrLength(onNormal);
  // Dividing by the squared length lets onNormal have any length. A zero normal gives zero, so
  // projectOnPlane() then returns v unchanged.
  return sq < 1e-15f ? Vec3(0) : onNormal * (dot(v, onNormal) / sq);
}
Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - project(v, planeNormal); }
// normal must be unit length: (1,-1,0) off (0,1,0) gives (1,1,0).
Vec3 reflect(const Vec3& v, const Vec3& normal) { return v - 2.0f * dot(v, normal) * normal; }
Vec3 clampMagnitude(const Vec3& v, float maxLength) {
  float sq = sqrLength(v);
  if (sq > maxLength * maxLength && sq > 0) return v / std::sqrt(sq) * maxLength;
  return v;
}

Mat4 trs(const Vec3& position, const Quat& rotation, const Vec3& scale) {
  Mat4 m = glm::mat4_cast(rotation);
  // GLM matrices are indexed by column, so this scales the rotated axes: scale applies first, then
  // rotation, then translation.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

}  // namespace sky::math
