/*
 * Orbits the target in lateUpdate(): a held pointer adds to two velocities, these turn the yaw and
 * pitch, and the camera is placed `distance` behind the target along the new rotation. The
 * velocities then decay, so the view coasts after release. An assigned heli is eased towards the
 * same rotation.
 */
#include "hero/OrbitCam.h"

#include "gameplay/GamePlayManager.h"
#include "platform/input.h"
#include "platform/physics.h"

namespace sky {

namespace {
constexpr float kHeliTurnRate = 2.5f;  // interpolation fraction per second towards the camera's heading
}

void OrbitCam::reflect(Reflector<OrbitCam>& r) {
  r.field("gpm", &OrbitCam::gpm);
  r.field("lavitateBtn", &OrbitCam::lavitateBtn);
  r.field("target", &OrbitCam::target);
  r.field("distance", &OrbitCam::distance);
  r.field("xSpeed", &OrbitCam::xSpeed);
  r.field("ySpeed", &OrbitCam::ySpeed);
  r.field("yMinLimit", &OrbitCam::yMinLimit);
  r.field("yMaxLimit", &OrbitCam::yMaxLimit);
  r.field("distanceMin", &OrbitCam::distanceMin);
  r.field("distanceMax", &OrbitCam::distanceMax);
  r.field("smoothTime", &OrbitCam::smoothTime);
  r.field("range", &OrbitCam::range);
  r.field("heli", &OrbitCam::heli);
}
SKY_REGISTER(OrbitCam)

float OrbitCam::ClampAngle(float angle, float min, float max) {
  // Takes off a single turn before clamping, so 370 becomes 10 and -370 becomes -10.
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return math::clamp(angle, min, max);
}

void OrbitCam::start() {
  Vec3 e = transform().eulerAngles();
  rotationYAxis = e.y;
  // Euler angles read back in [0, 360); a camera tipped up by 10 degrees has a pitch of -10 here.
  rotationXAxis = math::deltaAngle(0, e.x);
  // Keeps physics from turning a camera whose rotation is set here.
  if (auto* body = gameObject().getComponent<Rigidbody>()) body->setFreezeRotation(true);
}

void OrbitCam::lateUpdate() {
  if (!target) return;
  if (Input::pointerHeld()) {
    velocityX += xSpeed * Input::getAxisRaw("Mouse X");
    velocityY += ySpeed * Input::getAxisRaw("Mouse Y");
  }
  rotationYAxis += velocityX;
  rotationXAxis = ClampAngle(rotationXAxis - velocityY, yMinLimit, yMaxLimit);
  Quat rotation = math::euler(rotationXAxis, rotationYAxis, 0);
  Vec3 position = rotation * Vec3(0, 0, -distance) + target->transform().position();
  transform().setPositionAndRotation(position, rotation);
  float dt = Time::deltaTime();
  // With smoothTime 2 and a frame of 0.02 s, 4% of the speed is lost per frame.
  velocityX = math::lerp(velocityX, 0.0f, dt * smoothTime);
  velocityY = math::lerp(velocityY, 0.0f, dt * smoothTime);
  if (heli) {
    Transform& h = heli->transform();
    h.setRotation(math::slerp(h.rotation(), rotation, dt * kHeliTurnRate));
  }
}

}  // namespace sky
