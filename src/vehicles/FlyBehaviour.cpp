/*
 * Flies the helicopter as one behaviour under the BehaviourManager it subscribes to at start. A
 * request to flyHeli waits half a second; startFlying then flips the fly flag and switches
 * gravity, sound, engine and the manager's registration to match, and flyHeli2 clears the lift
 * flag one second later. Each frame update drops the fly flag if another behaviour is current,
 * while localFixedUpdate turns the camera and stick into rotation and force.
 */
#include "vehicles/FlyBehaviour.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/kits/helicopter/helicopter.h"
#include "platform/physics.h"

#include <cmath>

namespace sky {

namespace {
bool isHero(const Collider& c) { return c.gameObject().compareTag("Player"); }
// The rotor runs and the kit's controls reach it while the fly mode flies; landing hands the body to
// the kit's flight physics (when the helicopter has them) to set it down on its skids.
void setEngine(GameObject& heli, bool on) {
  if (auto* c = heli.getComponent<HelicopterPlayerController>()) c->setEngine(on);
}
}  // namespace

void FlyBehaviour::start() {
  col = gameObject().getComponent<CapsuleCollider>();
  if (!behaviourManager) behaviourManager = gameObject().getComponent<BehaviourManager>();
  if (BehaviourManager* m = behaviourManager.get()) m->subscribeBehaviour(*this);
}

void FlyBehaviour::flyHeli() { invoke("startFlying", 0.5f); }

void FlyBehaviour::startFlying() {
  initialFlight = true;
  fly = !fly;
  BehaviourManager* m = behaviourManager.get();
  if (m) m->unlockTempBehaviour(m->defaultBehaviour());
  if (auto* rb = gameObject().getComponent<Rigidbody>()) rb->useGravity = !fly;
  if (fly) {
    if (m) m->registerBehaviour(behaviourCode);
    if (AudioSource* s = heliSound.get()) s->play();
  } else {
    // Forward flight may have left the capsule lying along Z, so landing stands it upright again.
    if (CapsuleCollider* c = col.get()) c->axis = CapsuleAxis::Y;
    if (m) m->unregisterBehaviour(behaviourCode);
    if (AudioSource* s = heliSound.get()) s->stop();
  }
  setEngine(gameObject(), fly);
  invoke("flyHeli2", 1.0f);
}

void FlyBehaviour::flyHeli2() { initialFlight = false; }

void FlyBehaviour::update() {
  // The step is per frame, so the height gained follows the frame rate: at the default 0.1, 60
  // frames of lift add about 6 metres.
  if (initialFlight) transform().setPosition(transform().position() + Vec3(0, jumpFactor, 0));
  BehaviourManager* m = behaviourManager.get();
  // The flag can only fall here, never rise: without a manager, or with another behaviour current,
  // the flying pose ends in the same frame.
  fly = fly && m && m->isCurrentBehaviour(behaviourCode);
  if (auto* anim = gameObject().getComponentInChildren<Animator>()) anim->setBool(flyBool, fly);
}

void FlyBehaviour::localFixedUpdate() {
  BehaviourManager* m = behaviourManager.get();
  auto* rb = gameObject().getComponent<Rigidbody>();
  if (!m || !rb) return;
  float h = m->getH(), v = m->getV();
  Transform* cam = m->camera();
  Vec3 forward = math::normalize(cam ? cam->forward() : transform().forward());
  // Forward turned a quarter about the vertical: (0, 0, 1) gives (1, 0, 0). Its height stays 0, so
  // sideways input is level, while forward keeps the camera's pitch and can climb or dive.
  Vec3 right(forward.z, 0, -forward.x);
  Vec3 target = forward * v + right * h;
  // A zero vector has no direction to look along, so the last heading is kept when there is no
  // input.
  if (m->isMoving() && math::sqrLength(target) > 0) {
    Quat want = math::lookRotation(target, math::up());
    rb->moveRotation(math::slerp(transform().rotation(), want, m->turnSmoothing));
    m->lastDirection = target;
  }
  if (CapsuleCollider* c = col.get()) {
    if (std::fabs(h) > 0.2f || std::fabs(v) > 0.2f) {
      c->axis = CapsuleAxis::Z;
    } else {
      m->repositioning();
      c->axis = CapsuleAxis::Y;
    }
  }
  float sprint = m->isSprinting() ? sprintFactor : 1.0f;
  // With the defaults a full forward push gives 4 * 100 = 400, and 800 while sprinting.
  rb->addForce(target * flySpeed * 100.0f * sprint, ForceMode::Acceleration);
}

void FlyBehaviour::onTakeOver(int) {
  if (CapsuleCollider* c = col.get()) c->axis = CapsuleAxis::Y;
}

void FlyBehaviour::onTriggerStay(Collider& other) {
  // Stay repeats for as long as the hero is inside, so the button is switched on only when it is
  // off.
  if (isHero(other) && enterHeliBtn && !enterHeliBtn->activeSelf()) enterHeliBtn->setActive(true);
}

void FlyBehaviour::onTriggerExit(Collider& other) {
  if (isHero(other) && enterHeliBtn) enterHeliBtn->setActive(false);
}

void FlyBehaviour::reflect(Reflector<FlyBehaviour>& r) {
  r.field("flySpeed", &FlyBehaviour::flySpeed);
  r.field("sprintFactor", &FlyBehaviour::sprintFactor);
  r.field("jumpFactor", &FlyBehaviour::jumpFactor);
  r.field("heliSound", &FlyBehaviour::heliSound);
  r.field("enterHeliBtn", &FlyBehaviour::enterHeliBtn);
  r.field("flyBool", &FlyBehaviour::flyBool);
  r.field("fly", &FlyBehaviour::fly);
  r.field("initialFlight", &FlyBehaviour::initialFlight);
  r.bind("flyHeli", &FlyBehaviour::flyHeli);
  r.bind("startFlying", &FlyBehaviour::startFlying);
  r.bind("flyHeli2", &FlyBehaviour::flyHeli2);
}
SKY_REGISTER(FlyBehaviour)

}  // namespace sky
