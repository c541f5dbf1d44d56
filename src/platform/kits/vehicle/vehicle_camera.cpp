/*
 * Keeps a camera behind and above a target, placing it after the frame's updates. place() reads
 * the target's drawn pose, eases yaw, distance and height, then casts a ray back from the raised
 * pivot to find how far out the camera may sit. onEnable() clears placed_, so the first placement
 * afterwards jumps into position instead of easing from stale values.
 */
#include "platform/kits/vehicle/vehicle_camera.h"

#include "platform/physics.h"

#include <cmath>

namespace sky {

void VehicleCamera::reflect(Reflector<VehicleCamera>& r) {
  r.field("target", &VehicleCamera::target);
  r.field("newDistance", &VehicleCamera::newDistance);
  r.field("newHeight", &VehicleCamera::newHeight);
  r.field("newAngle", &VehicleCamera::newAngle);
  r.field("followSpeed", &VehicleCamera::followSpeed);
  r.field("clipPadding", &VehicleCamera::clipPadding);
  r.bind("snap", &VehicleCamera::snap);
}
SKY_REGISTER(VehicleCamera)

namespace {

// The target as it is drawn now: between its last two physics poses when its body asks for that.
void drawnPose(const GameObject& t, Vec3& p, Quat& q) {
  p = t.transform().position();
  q = t.transform().rotation();
  if (auto* rb = t.getComponent<Rigidbody>(); rb && rb->isActiveAndEnabled() && !rb->isKinematic &&
                                               rb->interpolation != RigidbodyInterpolation::None) {
    const TimeState& ts = t.world().time();
    // The share of a physics step not yet simulated: 0.005 s of a 0.02 s step gives 0.25.
    float alpha = ts.fixedDeltaTime > 0 ? static_cast<float>(ts.accumulator / ts.fixedDeltaTime) : 1.0f;
    rb->drawPose(alpha, p, q);
  }
}

float headingOf(const Quat& q) {
  Vec3 f = q * Vec3(0, 0, 1);
  return std::atan2(f.x, f.z) * math::kRad2Deg;
}

}  // namespace

void VehicleCamera::onEnable() { placed_ = false; }

void VehicleCamera::snap() { place(0, true); }

void VehicleCamera::lateUpdate() { place(Time::deltaTime(), !placed_); }

void VehicleCamera::place(float dt, bool instant) {
  GameObject* t = target.get();
  if (!t) return;
  Vec3 p;
  Quat q;
  drawnPose(*t, p, q);
  const float heading = headingOf(q);
  if (instant) {
    yaw_ = heading;
    distance_ = newDistance;
    height_ = newHeight;
  } else {
    // The exponential makes the easing independent of frame rate; at followSpeed 4, a 0.1 s frame
    // closes about 33% of the gap.
    float k = 1 - std::exp(-followSpeed * dt);
    // Turns the short way round: from 350 to 10 degrees is +20, not -340.
    yaw_ += math::deltaAngle(yaw_, heading) * k;
    distance_ += (newDistance - distance_) * k;
    height_ += (newHeight - height_) * k;
  }
  placed_ = true;
  const Quat look = math::euler(newAngle, yaw_, 0);
  const Vec3 pivot = p + Vec3(0, height_, 0);
  Vec3 back = look * Vec3(0, 0, -1);
  float dist = distance_;
  // A wall between the car and the camera pulls the camera in front of it.
  RaycastHit hit;
  if (dist > 0 && Physics::raycast(pivot, back, hit, dist + clipPadding, cullingLayers)) {
    bool own = hit.gameObject && hit.gameObject->transform().isChildOf(t->transform());
    // A wall 4 m back puts the camera at 3.7 m with the default padding, and it comes no nearer
    // than 0.5 m.
    if (!own) dist = std::max(0.5f, hit.distance - clipPadding);
  }
  transform().setPositionAndRotation(pivot + back * dist, look);
}

}  // namespace sky
