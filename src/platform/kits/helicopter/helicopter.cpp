/*
 * Carries the player's controls to the rigid body. Each physics step HelicopterInput builds a list
 * of actions and passes it to the subscriber that HelicopterPlayerController installed in start.
 * The controller writes the axis values into HelicopterFlight and sends the other codes to the
 * weapon controller. HelicopterFlight turns those stored values into thrust and rotation, and the
 * controller reads back engine value and ground distance for rotors, exhaust, sound and dust.
 */
#include "platform/kits/helicopter/helicopter.h"

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/kits/helicopter/behaviour_manager.h"
#include "platform/kits/helicopter/weapons.h"
#include "platform/physics.h"
#include "platform/render_components.h"

#include <algorithm>
#include <cmath>

namespace sky {

// ---- HelicopterFlight ----

float HelicopterFlight::measureGround() const {
  // The ray starts half a metre above the origin, so ground level with the origin is still found.
  // That half metre and the skid height are taken off again: a hit at 3.5 with skidHeight 1 gives
  // 2 metres. The body's own colliders are skipped, and the first remaining hit is taken as the
  // nearest.
  Vec3 origin = transform().position();
  for (RaycastHit& h : Physics::raycastAll(origin + Vec3(0, 0.5f, 0), math::down(), 500)) {
    if (!h.gameObject || h.gameObject->transform().isChildOf(transform())) continue;
    return std::max(0.0f, h.distance - 0.5f - skidHeight);
  }
  return math::kInfinity;
}

// Only sets the state; fixedUpdate flies the descent and switches the engine off.
void HelicopterFlight::land() {
  landing_ = true;
  collective = -1;
}

// With `attitude` on, changing heading_ is enough, because fixedUpdate steers the body towards it.
// The sum wraps at 360: 350 plus 20 gives 10.
void HelicopterFlight::turnHeading(float degrees) {
  heading_ = math::repeat(heading_ + degrees, 360);
  if (attitude || degrees == 0) return;
  // The mode that flies the body keeps its own heading: turn that one.
  Quat turn = math::angleAxis(degrees, math::up());
  // The mode's stored direction and the body turn by the same angle, so the two stay in agreement.
  if (auto* m = gameObject().getComponent<BehaviourManager>()) m->lastDirection = turn * m->lastDirection;
  // Multiplying from the left turns about the world's vertical, even when the body is tilted.
  if (auto* rb = gameObject().getComponent<Rigidbody>()) rb->moveRotation(turn * transform().rotation());
}

// The order matters: rotor speed and ground distance are updated first, since the landing test,
// thrust and attitude all use them. A missing or kinematic body stops everything here, the
// spooling included.
void HelicopterFlight::fixedUpdate() {
  auto* rb = gameObject().getComponent<Rigidbody>();
  if (!rb || rb->isKinematic) return;
  float dt = Time::fixedDeltaTime();
  // Repeated each step, because a collective action from the player would otherwise overwrite the
  // descent.
  if (landing_) collective = -1;
  // Linear spooling: with spoolTime 3 and a step of 0.02 s the engine gains about 0.0067 per step.
  // The lower bound avoids a division by zero.
  engine_ = math::moveTowards(engine_, engineOn ? 1.0f : 0.0f, dt / std::max(spoolTime, 1e-3f));
  ground_ = measureGround();
  // The first step adopts the facing the body was placed with; otherwise it would swing round to
  // heading 0.
  if (!headingSet_) {
    heading_ = math::eulerAngles(transform().rotation()).y;
    headingSet_ = true;
  }
  // Landed once it has stood on its skids for a moment (not while something lifts it off again).
  settled_ = landing_ && grounded() && std::fabs(rb->velocity().y) < 0.5f ? settled_ + dt : 0.0f;
  // Half a second without interruption counts as landed, since a bounce sets the timer back to 0.
  // The collective returns to 0 so that the next start does not begin with a descent.
  if (settled_ >= 0.5f) {
    landing_ = false;
    settled_ = 0;
    collective = 0;
    engineOn = false;
  }
  // With the rotor stopped, the body is left to gravity and collisions.
  if (engine_ <= 0) return;

  // Thrust for the wanted climb rate; the flare slows the descent near the ground.
  float g = rb->useGravity ? -Physics::gravity().y : 0.0f;
  float climb = math::clamp(collective, -1.0f, 1.0f) * maxClimbSpeed;
  // The allowed descent shrinks linearly with height. With the defaults, at 5 m it is 1 + 7 * 0.5
  // = 4.5 m/s, and 1 m/s at the ground. A slower descent passes unchanged.
  if (climb < 0 && ground_ < rotorDiameter) {
    float near = touchDownSpeed + (maxClimbSpeed - touchDownSpeed) * ground_ / rotorDiameter;
    climb = std::max(climb, -near);
  }
  // The speed error becomes an acceleration, with gravity added, so that at the wanted climb rate
  // the thrust just carries the weight. Sinking at 1 m/s with the collective at 0 asks for 2 m/s²
  // more than that.
  float ay = (climb - rb->velocity().y) * verticalResponse + g;
  // The largest acceleration the rotor can give. At half speed it is 2.2 * 0.25 = 0.55 of the
  // weight, too little to lift off. It uses the world's gravity rather than g, which is 0 for a
  // weightless body.
  float authority = -Physics::gravity().y * maxThrust * engine_ * engine_;
  if (g == 0) {
    // Weightless in another mode's care: the rotor pushes up or down towards the climb rate.
    rb->addForce(Vec3(0, math::clamp(ay, -authority, authority), 0), ForceMode::Acceleration);
  } else {
    // Dividing by up.y makes up for the lift lost to tilt: about 10% more thrust at 25 degrees.
    // The bound of 0.5 limits this to double and covers a body on its side or upside down. The
    // rotor cannot pull down here, so negative values become 0 and gravity does the sinking.
    Vec3 up = transform().up();
    float thrust = rb->mass * std::max(ay, 0.0f) / std::max(up.y, 0.5f);
    float available = rb->mass * authority;
    // Raises the limit, not the thrust itself: 1.15 times at the ground, 1.075 at half a rotor
    // diameter.
    if (ground_ < rotorDiameter) available *= 1 + groundEffect * (1 - ground_ / rotorDiameter);
    thrust = std::min(thrust, available);
    rb->addForce(up * thrust, ForceMode::Force);
  }

  // Attitude: the pedals turn the heading, the cyclic tilts about it. On the ground the body only
  // levels, so that it stands on its skids.
  bool onGround = grounded() && climb <= 0;
  // Asking for a climb ends onGround at once, so the controls respond while the skids still touch.
  if (!onGround) turnHeading(math::clamp(yaw, -1.0f, 1.0f) * yawRate * dt);
  if (!attitude) return;
  float p = onGround ? 0 : math::clamp(pitch, -1.0f, 1.0f) * maxTilt;
  float r = onGround ? 0 : math::clamp(roll, -1.0f, 1.0f) * maxTilt;
  // heading_ is absolute, so the tilt follows the nose. Roll changes sign because a positive value
  // means a bank to the right.
  Quat want = math::euler(p, heading_, -r);
  // The rotation that takes the body from its present attitude to the wanted one, in world axes.
  Quat err = want * math::inverse(transform().rotation());
  float deg;
  Vec3 axis;
  math::toAngleAxis(err, deg, axis);
  // Takes the short way round: 350 degrees becomes -10.
  if (deg > 180) deg -= 360;
  // The turning speed is proportional to the error: 10 degrees off with tiltResponse 4 gives 40
  // degrees per second, passed on in radians. Setting it outright replaces spin picked up in
  // collisions.
  rb->setAngularVelocity(axis * (deg * math::kDeg2Rad * tiltResponse));
}

// ---- HelicopterInput ----

void HelicopterInput::fixedUpdate() {
  namespace A = helicopter_action;
  actions_.clear();
  // Keys count as 1 or 0, so opposite keys held together cancel out.
  auto key = [](const char* k) { return Input::getKey(k) ? 1.0f : 0.0f; };
  float c, p, r, y;
  if (model == HelicopterInputModel::Keyboard) {
    c = key("W") - key("S");
    y = key("D") - key("A");
    p = key("Up") - key("Down");
    r = key("Right") - key("Left");
  } else {
    // An empty name switches that axis off.
    auto axis = [](const std::string& name) { return name.empty() ? 0.0f : Input::getAxis(name); };
    c = axis(collectiveAxis);
    p = axis(pitchAxis);
    r = axis(rollAxis);
    y = axis(yawAxis);
  }
  // Triggers count in both models; stick and trigger together could reach 2, hence the clamp.
  c = math::clamp(c + Input::rawAxis("Pad righttrigger") - Input::rawAxis("Pad lefttrigger"), -1.0f, 1.0f);
  // The four axes are sent even at 0: the flight keeps its last values, so a released stick has to
  // report its return to the centre.
  actions_.push_back({A::kCollective, c});
  actions_.push_back({A::kPitch, p});
  actions_.push_back({A::kRoll, r});
  actions_.push_back({A::kYaw, y});
  // Sent on each step while held; the launcher's fire interval sets the actual rate.
  if (!fireButton.empty() && Input::getButton(fireButton)) actions_.push_back({A::kFire, 1});
  bool next = !nextWeaponButton.empty() && Input::getButtonDownFixed(nextWeaponButton);
  bool prev = !previousWeaponButton.empty() && Input::getButtonDownFixed(previousWeaponButton);
  if (model == HelicopterInputModel::Keyboard) {
    next = next || Input::getKeyDown("Tab");
    prev = prev || Input::getKeyDown("Q");
  }
  if (next) actions_.push_back({A::kNextWeapon, 1});
  if (prev) actions_.push_back({A::kPreviousWeapon, 1});
  if (subscriber) subscriber(actions_);
}

// ---- HelicopterPlayerController ----

HelicopterFlight* HelicopterPlayerController::flight() const {
  return gameObject().getComponent<HelicopterFlight>();
}

void HelicopterPlayerController::start() {
  if (auto* in = gameObject().getComponentInChildren<HelicopterInput>(true)) {
    Ref<HelicopterPlayerController> self(this);
    // `controllable` is tested at each call, so control can be taken away and given back without
    // subscribing again.
    in->subscriber = [self](const std::vector<HelicopterAction>& a) {
      if (self && self->controllable) self->handleActions(a);
    };
  }
  if (!weaponController) weaponController = gameObject().getComponentInChildren<WeaponController>(true);
}

void HelicopterPlayerController::onDestroy() {
  // The input component may outlive this controller, so it must not keep the callback.
  if (auto* in = gameObject().getComponentInChildren<HelicopterInput>(true)) in->subscriber = nullptr;
}

// Without flight physics the axis values are dropped, yet weapon actions still get through.
void HelicopterPlayerController::handleActions(const std::vector<HelicopterAction>& actions) {
  namespace A = helicopter_action;
  HelicopterFlight* f = flight();
  for (const HelicopterAction& a : actions) {
    switch (a.id) {
      case A::kCollective: if (f) f->collective = a.value; break;
      case A::kPitch: if (f) f->pitch = a.value; break;
      case A::kRoll: if (f) f->roll = a.value; break;
      case A::kYaw: if (f) f->yaw = a.value; break;
      case A::kEngine: if (f) f->engineOn = a.value > 0.5f; break;
      default:
        // Receives every code not listed above; the weapon controller ignores those it does not
        // know.
        if (WeaponController* w = weaponController.get()) w->handleAction(a.id);
    }
  }
}

// Switching off takes the controls away at once, but with flight physics the rotor keeps turning
// until the landing has settled.
void HelicopterPlayerController::setEngine(bool on) {
  engineOn = on;
  controllable = on;
  if (HelicopterFlight* f = flight()) {
    if (on) f->startEngine();
    else f->land();
  }
}

float HelicopterPlayerController::engineValue() const {
  HelicopterFlight* f = flight();
  return f ? f->engineValue() : engine_;
}

void HelicopterPlayerController::fixedUpdate() {
  HelicopterFlight* f = flight();
  if (!f)
    engine_ = math::moveTowards(engine_, engineOn ? 1.0f : 0.0f,
                                Time::fixedDeltaTime() / std::max(spoolTime, 1e-3f));
  float engine = engineValue();
  // The angles are degrees per physics step, so the visible speed depends on the step length.
  if (mainRotor) mainRotor->transform().rotate(math::up(), engine * 40, Space::Self);
  if (tailRotor) tailRotor->transform().rotate(math::right(), engine * 20, Space::Self);
  for (auto& e : exhaust)
    if (e && e->activeSelf() != (engine != 0)) e->setActive(engine != 0);
  if (AudioSource* s = engineSound.get()) {
    s->pitch = math::clamp(engine, 0.0f, 1.2f);
    if (engine > 0 && !s->isPlaying()) s->play();
    if (engine <= 0 && s->isPlaying()) s->stop();
  }
  if (ParticleSystem* d = dust.get()) {
    // Without flight physics, or over nothing, the distance is infinite and the strength comes out
    // as 0. At full rotor, 3 m up with dustHeight 12, it is 0.75.
    float h = f ? f->groundDistance() : math::kInfinity;
    float strength = engine * (1 - math::clamp01(h / std::max(dustHeight, 1e-3f)));
    d->rateScale = strength;
    // The small threshold ends the effect before its rate fades to nothing: at full rotor and
    // dustHeight 12, from about 11.4 m upwards.
    if (strength > 0.05f && !d->isPlaying()) d->play();
    if (strength <= 0.05f && d->isPlaying()) d->stop();
  }
}

// ---- Registration ----

void HelicopterFlight::reflect(Reflector<HelicopterFlight>& r) {
  r.field("collective", &HelicopterFlight::collective);
  r.field("pitch", &HelicopterFlight::pitch);
  r.field("roll", &HelicopterFlight::roll);
  r.field("yaw", &HelicopterFlight::yaw);
  r.field("engineOn", &HelicopterFlight::engineOn);
  r.field("spoolTime", &HelicopterFlight::spoolTime);
  r.field("maxThrust", &HelicopterFlight::maxThrust);
  r.field("maxClimbSpeed", &HelicopterFlight::maxClimbSpeed);
  r.field("verticalResponse", &HelicopterFlight::verticalResponse);
  r.field("maxTilt", &HelicopterFlight::maxTilt);
  r.field("tiltResponse", &HelicopterFlight::tiltResponse);
  r.field("yawRate", &HelicopterFlight::yawRate);
  r.field("rotorDiameter", &HelicopterFlight::rotorDiameter);
  r.field("groundEffect", &HelicopterFlight::groundEffect);
  r.field("touchDownSpeed", &HelicopterFlight::touchDownSpeed);
  r.field("skidHeight", &HelicopterFlight::skidHeight);
  r.field("attitude", &HelicopterFlight::attitude);
  r.bind("startEngine", &HelicopterFlight::startEngine);
  r.bind("stopEngine", &HelicopterFlight::stopEngine);
  r.bind("land", &HelicopterFlight::land);
}
SKY_REGISTER(HelicopterFlight)

void HelicopterInput::reflect(Reflector<HelicopterInput>& r) {
  r.enumField("model", &HelicopterInput::model,
              {{"Mobile", HelicopterInputModel::Mobile}, {"Keyboard", HelicopterInputModel::Keyboard}});
  r.field("collectiveAxis", &HelicopterInput::collectiveAxis);
  r.field("pitchAxis", &HelicopterInput::pitchAxis);
  r.field("rollAxis", &HelicopterInput::rollAxis);
  r.field("yawAxis", &HelicopterInput::yawAxis);
  r.field("fireButton", &HelicopterInput::fireButton);
  r.field("nextWeaponButton", &HelicopterInput::nextWeaponButton);
  r.field("previousWeaponButton", &HelicopterInput::previousWeaponButton);
}
SKY_REGISTER(HelicopterInput)

void HelicopterPlayerController::reflect(Reflector<HelicopterPlayerController>& r) {
  r.field("mainRotor", &HelicopterPlayerController::mainRotor);
  r.field("tailRotor", &HelicopterPlayerController::tailRotor);
  r.field("exhaust", &HelicopterPlayerController::exhaust);
  r.field("dust", &HelicopterPlayerController::dust);
  r.field("dustHeight", &HelicopterPlayerController::dustHeight);
  r.field("engineSound", &HelicopterPlayerController::engineSound);
  r.field("weaponController", &HelicopterPlayerController::weaponController);
  r.field("controllable", &HelicopterPlayerController::controllable);
  // Drives the rotor only when no HelicopterFlight is present; otherwise that component's own
  // engineOn counts.
  r.field("engineOn", &HelicopterPlayerController::engineOn);
  r.field("spoolTime", &HelicopterPlayerController::spoolTime);
}
SKY_REGISTER(HelicopterPlayerController)

}  // namespace sky
