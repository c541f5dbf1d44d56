#include "platform/kits/vehicle/vehicle_controller.h"

#include "platform/input.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace sky {

void VehicleController::reflect(Reflector<VehicleController>& r) {
  r.enumField("type", &VehicleController::carType,
              {{"Taxi", CarType::Taxi},
               {"Bus", CarType::Bus},
               {"Ambulance", CarType::Ambulance},
               {"GarbageTruck", CarType::GarbageTruck},
               {"Police", CarType::Police},
               {"Hover", CarType::Hover},
               {"none", CarType::none}});
  r.enumField("drive", &VehicleController::drive,
              {{"Car", DriveModel::Car}, {"Bike", DriveModel::Bike}, {"Hover", DriveModel::Hover},
               {"Tracked", DriveModel::Tracked}});
  r.field("trackTurnRate", &VehicleController::trackTurnRate);
  r.field("trackTurnRateAtSpeed", &VehicleController::trackTurnRateAtSpeed);
  r.field("isCycle", &VehicleController::isCycle);
  r.field("maxLean", &VehicleController::maxLean);
  r.field("leanRate", &VehicleController::leanRate);
  r.field("leanBody", &VehicleController::leanBody);
  r.field("controllable", &VehicleController::controllable);
  r.field("mass", &VehicleController::mass);
  r.field("maxEngineForce", &VehicleController::maxEngineForce);
  r.field("maxBrakeForce", &VehicleController::maxBrakeForce);
  r.field("handbrakeForce", &VehicleController::handbrakeForce);
  r.field("topSpeed", &VehicleController::topSpeed);
  r.field("reverseSpeed", &VehicleController::reverseSpeed);
  r.field("maxSteerAngle", &VehicleController::maxSteerAngle);
  r.field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle);
  r.field("steerEaseSpeed", &VehicleController::steerEaseSpeed);
  r.field("steerRate", &VehicleController::steerRate);
  r.field("coastBrake", &VehicleController::coastBrake);
  r.field("wheelBase", &VehicleController::wheelBase);
  r.field("track", &VehicleController::track);
  r.field("wheelRadius", &VehicleController::wheelRadius);
  r.field("suspensionRest", &VehicleController::suspensionRest);
  r.field("frontOffset", &VehicleController::frontOffset);
  r.field("doorHandle", &VehicleController::doorHandle);
  r.field("seat", &VehicleController::seat);
  r.field("door", &VehicleController::door);
  r.field("exitPoint", &VehicleController::exitPoint);
  r.field("dropOffPoint", &VehicleController::dropOffPoint);
  r.field("minimapIcon", &VehicleController::minimapIcon);
  r.field("body", &VehicleController::body);
  r.field("throttleAxis", &VehicleController::throttleAxis);
  r.field("steerAxis", &VehicleController::steerAxis);
  r.field("accelerateButton", &VehicleController::accelerateButton);
  r.field("brakeButton", &VehicleController::brakeButton);
  r.field("handbrakeButton", &VehicleController::handbrakeButton);
  r.bind("stop", &VehicleController::stop);
}
SKY_REGISTER(VehicleController)

namespace {

struct Kind {
  float mass, accel, top;  // kg, m/s^2 at full throttle, m/s
};

Kind kindOf(VehicleController::CarType t) {
  using C = VehicleController::CarType;
  switch (t) {
    case C::Taxi: return {1400, 4.5f, 30};
    case C::Bus: return {11000, 2.0f, 20};
    case C::Ambulance: return {3500, 3.5f, 28};
    case C::GarbageTruck: return {12000, 1.8f, 18};
    case C::Police: return {1600, 5.0f, 36};
    case C::Hover: return {1200, 4.5f, 30};
    case C::none: break;
  }
  return {1300, 4.0f, 30};
}

Kind kindOf(const VehicleController& v) {
  if (v.drive == VehicleController::DriveModel::Bike) return v.isCycle ? Kind{90, 2.0f, 9} : Kind{250, 5.0f, 28};
  return kindOf(v.carType);
}

constexpr float kBrakeDecel = 8.0f;  // m/s^2 at full brake

}  // namespace

float VehicleController::massFor(CarType t) { return kindOf(t).mass; }

float VehicleController::effectiveMass() const { return mass > 0 ? mass : kindOf(*this).mass; }
float VehicleController::effectiveEngineForce() const {
  return maxEngineForce > 0 ? maxEngineForce : effectiveMass() * kindOf(*this).accel;
}
float VehicleController::effectiveBrakeForce() const {
  if (maxBrakeForce > 0) return maxBrakeForce;
  int n = 4;
  if (WheeledVehicle* w = wheels()) n = std::max(1, w->wheelCount());
  return effectiveMass() * kBrakeDecel / static_cast<float>(n);
}
float VehicleController::effectiveTopSpeed() const { return topSpeed > 0 ? topSpeed : kindOf(*this).top; }

Rigidbody* VehicleController::rigidbody() const {
  if (Rigidbody* rb = body_.get()) return rb;
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  body_ = rb;
  return rb;
}
WheeledVehicle* VehicleController::wheels() const {
  if (WheeledVehicle* w = wheels_.get()) return w;
  WheeledVehicle* w = gameObject().getComponent<WheeledVehicle>();
  wheels_ = w;
  return w;
}

float VehicleController::steerLimit(float v) const {
  float t = steerEaseSpeed > 0 ? math::clamp(std::abs(v) / steerEaseSpeed, 0.0f, 1.0f) : 1.0f;
  return maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * t;
}

float VehicleController::speed() const {
  if (WheeledVehicle* w = wheels()) return w->forwardSpeed();
  Rigidbody* rb = rigidbody();
  return rb ? math::dot(rb->velocity(), transform().forward()) : 0.0f;
}

void VehicleController::setInput(float throttle, float steer, bool handbrake) {
  throttle_ = std::isfinite(throttle) ? math::clamp(throttle, -1.0f, 1.0f) : 0.0f;
  steerIn_ = std::isfinite(steer) ? math::clamp(steer, -1.0f, 1.0f) : 0.0f;
  handbrake_ = handbrake;
}

namespace {
VehicleController::FirstActiveHook& firstActiveHook() {
  static VehicleController::FirstActiveHook hook;
  return hook;
}
}  // namespace

void VehicleController::setFirstActiveHook(FirstActiveHook hook) { firstActiveHook() = std::move(hook); }

void VehicleController::start() {
  if (const FirstActiveHook& hook = firstActiveHook()) hook(*this);
}

void VehicleController::awake() {
  Rigidbody* rb = rigidbody();
  if (!rb) {
    Log::errorf("the vehicle '{}' has no rigid body; it cannot drive", gameObject().path());
    return;
  }
  rb->mass = effectiveMass();
  rb->angularDrag = std::max(rb->angularDrag, 0.3f);
  buildWheels();
}

void VehicleController::buildWheels() {
  WheeledVehicle* w = wheels();
  if (!w) w = gameObject().addComponent<WheeledVehicle>();
  w->clearWheels();
  const bool hover = isHover();
  const float radius = hover ? 0.15f : std::max(wheelRadius, 0.05f);
  const float rest = hover ? 1.0f : std::max(suspensionRest, 0.05f);
  // Four springs sag by g / (4 stiffness) under the car's own weight; the wheels are hung that much higher
  // so that the loaded car stands at its designed height. A hover car's pads hang just under its floor, so
  // that it floats about a metre up.
  const float sag = 9.81f / (4.0f * std::max(w->suspensionStiffness, 1.0f));
  const float y = hover ? 0.3f : radius + rest - std::min(sag, rest * 0.9f);
  // A bike stands on a stance of wheels a little wider than its own (they are not drawn), so that the
  // chassis can be held upright steadily; its drawn body does the leaning.
  const float halfTrack = isBike() ? 0.3f : std::max(track, 0.2f) * 0.5f;
  const float front = frontOffset + wheelBase * 0.5f, rear = frontOffset - wheelBase * 0.5f;
  if (isTracked()) {
    // Road wheels under each track: all driven, none steered; the tracks turn the hull.
    for (float side : {-1.0f, 1.0f})
      for (float z : {front, frontOffset, rear}) {
        WheelSetup t;
        t.connection = {side * halfTrack, y, z};
        t.radius = radius;
        t.restLength = rest;
        t.steered = false;
        t.driven = true;
        t.handbraked = true;
        w->addWheel(t);
      }
    return;
  }
  for (float side : {-1.0f, 1.0f}) {
    WheelSetup f;
    f.connection = {side * halfTrack, y, front};
    f.radius = radius;
    f.restLength = rest;
    f.steered = true;
    f.driven = true;
    w->addWheel(f);
    WheelSetup b = f;
    b.connection.z = rear;
    b.steered = false;
    b.handbraked = true;
    w->addWheel(b);
  }
  if (hover) {
    w->suspensionDamping = 4.5f;
    w->suspensionCompression = 3;
  }
}

void VehicleController::readControls() {
  float thr = Input::getAxis(throttleAxis);
  if (Input::getButton(accelerateButton)) thr += 1;
  if (Input::getButton(brakeButton)) thr -= 1;
  thr += Input::rawAxis("Pad righttrigger") - Input::rawAxis("Pad lefttrigger");
  setInput(thr, Input::getAxis(steerAxis), Input::getButton(handbrakeButton));
}

void VehicleController::applyDrive(float dt) {
  WheeledVehicle* w = wheels();
  if (!w) return;
  const float v = speed();
  const float engine = effectiveEngineForce(), brake = effectiveBrakeForce();
  float force = 0, brakeNow = brake * coastBrake;
  if (throttle_ > 0.05f) {
    if (v < -0.5f) brakeNow = brake * throttle_;
    else if (v < effectiveTopSpeed()) force = engine * throttle_;
  } else if (throttle_ < -0.05f) {
    if (v > 0.5f) brakeNow = brake * -throttle_;
    else if (v > -reverseSpeed) force = engine * 0.6f * throttle_;
  }
  w->setEngineForce(force);
  w->setBrake(brakeNow);
  float hb = handbrakeForce > 0 ? handbrakeForce : brake * 1.5f;
  w->setHandbrake(handbrake_ ? hb : 0.0f);
  if (isTracked()) {
    steerByTracks(dt);
    return;
  }
  // The wheels turn towards the wanted angle at a limited rate, within the limit for this speed.
  const float want = steerIn_ * steerLimit(v);
  const float stepDeg = steerRate * dt;
  steer_ += math::clamp(want - steer_, -stepDeg, stepDeg);
  w->setSteering(steer_);

  if (isBike()) balance(dt);
}

float VehicleController::roll() const {
  // Positive when the top is to the right of the wheels.
  const Transform& t = transform();
  return std::asin(math::clamp(math::dot(math::cross(t.up(), Vec3(0, 1, 0)), t.forward()), -1.0f, 1.0f)) *
         math::kRad2Deg;
}

float VehicleController::lean() const { return lean_ + roll(); }

float VehicleController::wantedLean() const {
  Rigidbody* rb = rigidbody();
  if (!rb) return 0;
  // A turn of yaw rate w at speed v pulls outward with v*w; leaning by atan(v*w/g) balances it. Turning
  // right is a positive yaw rate about the world's up.
  // The yaw rate as the rider feels it: smoothed over a sixth of a second, so that the wheels' bumps
  // do not shake the drawn lean.
  const float v = speed(), yawRate = yawRate_;
  const float lean = std::atan(v * yawRate / 9.81f) * math::kRad2Deg;
  return math::clamp(lean, -maxLean, maxLean);
}

void VehicleController::balance(float dt) {
  // The chassis is held upright: its roll rate is set to the one that takes its roll back to level in a
  // tenth of a second (the narrow wheels alone would let it fall over).
  Rigidbody* rb = rigidbody();
  if (!rb) return;
  const Vec3 fwd = transform().forward();
  // A positive rate about the forward axis tips the top to the left, so it closes a roll to the right.
  const float want = math::clamp(10.0f * roll() * math::kDeg2Rad, -4.0f, 4.0f);
  // Asleep (parked, see settle()) it stays as it is until something wakes it.
  if (!rb->isSleeping()) {
    const Vec3 wv = rb->angularVelocity();
    rb->setAngularVelocity(wv + fwd * (want - math::dot(wv, fwd)));
  }
  yawRate_ += (rb->angularVelocity().y - yawRate_) * math::clamp01(dt / 0.16f);
  // The drawn body leans into the turn, following it at a limited rate.
  const float step = std::max(leanRate, 0.0f) * dt;
  lean_ += math::clamp(wantedLean() - lean_, -step, step);
  // (Only a change worth seeing is put on the body: every change re-poses all drawn below it, the rider too.)
  if (GameObject* b = leanBody.get(); b && std::abs(lean_ - drawnLean_) > 0.1f) {
    b->transform().setLocalRotation(math::euler(0, 0, -lean_));
    drawnLean_ = lean_;
  }
}

void VehicleController::steerByTracks(float dt) {
  // One track runs faster than the other: the hull yaws at a rate that falls with speed. The yaw rate is
  // driven towards the wanted one, which overrides the road wheels' side grip as the tracks would.
  Rigidbody* rb = rigidbody();
  WheeledVehicle* w = wheels();
  if (!rb || !w || w->groundedWheels() == 0) return;
  float v = std::fabs(speed());
  float t = math::clamp01(v / std::max(effectiveTopSpeed(), 1.0f));
  float rate = math::lerp(trackTurnRate, trackTurnRateAtSpeed, t);
  // Backing up turns the other way round, as a driver expects from the steering.
  float dir = speed() < -0.5f ? -1.0f : 1.0f;
  float want = steerIn_ * rate * dir * math::kDeg2Rad;
  steer_ = 0;
  w->setSteering(0);
  Vec3 up = transform().up();
  Vec3 wv = rb->angularVelocity();
  float now = math::dot(wv, up);
  float next = now + math::clamp(want - now, -3.0f * dt, 3.0f * dt) + (want - now) * 0.5f;
  if (!rb->isSleeping()) rb->setAngularVelocity(wv + up * (next - now));
}

void VehicleController::settle(float dt) {
  // A bike's upright hold and the tracks' turn set the body's turn rate every step, which keeps Bullet
  // from ever letting it sleep; so one that nobody drives and that has come to rest is put to sleep here,
  // as a parked car falls asleep by itself (its wheel rays stop). A push, a hit or the controls wake it.
  Rigidbody* rb = rigidbody();
  WheeledVehicle* w = wheels();
  const bool driven = std::abs(throttle_) >= 0.05f || std::abs(steerIn_) >= 0.05f;
  if (rb && driven && rb->isSleeping()) rb->wakeUp();
  if (!rb || !w || rb->isSleeping() || (!isBike() && !isTracked())) {
    rest_ = 0;
    return;
  }
  const bool idle = !driven && w->groundedWheels() > 0 && std::abs(roll()) < 1.0f &&
                    math::length(rb->velocity()) < 0.4f && math::length(rb->angularVelocity()) < 1.0f;
  rest_ = idle ? rest_ + dt : 0.0f;
  if (rest_ >= 1.0f) {
    rb->sleep();
    rest_ = 0;
  }
}

void VehicleController::fixedUpdate() {
  if (controllable) readControls();
  applyDrive(Time::fixedDeltaTime());
  settle(Time::fixedDeltaTime());
}

}  // namespace sky
