/*
 * Shares one body between movement modes, each known by a small integer code: input is sampled
 * every frame, and each physics step is forwarded to the mode whose code is current. A mode has to
 * subscribe to get its code before it can register for control. Changes of mode all go through
 * makeCurrent, which tells the incoming mode whom it replaces, while a lock turns away
 * registrations under other codes.
 */
#include "platform/kits/helicopter/behaviour_manager.h"

#include "platform/animation.h"
#include "platform/input.h"
#include "platform/physics.h"

#include <cmath>

namespace sky {

int BehaviourManager::subscribeBehaviour(GenericBehaviour& b) {
  // Subscribing twice returns the first code; slots are never removed, so codes stay valid.
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (behaviours_[i].get() == &b) return int(i) + 1;
  behaviours_.emplace_back(&b);
  b.behaviourManager = this;
  b.behaviourCode = int(behaviours_.size());
  return b.behaviourCode;
}

GenericBehaviour* BehaviourManager::behaviour(int code) const {
  if (code < 1 || code > int(behaviours_.size())) return nullptr;
  return behaviours_[size_t(code - 1)].get();
}

void BehaviourManager::makeCurrent(int code) {
  if (code == current_) return;
  int previous = current_;
  // Set before the hook runs, so onTakeOver already sees itself as current.
  current_ = code;
  if (GenericBehaviour* b = behaviour(code)) b->onTakeOver(previous);
}

void BehaviourManager::registerDefaultBehaviour(int code) {
  defaultCode_ = code;
  if (current_ == 0) makeCurrent(code);
}

void BehaviourManager::registerBehaviour(int code) {
  if (!behaviour(code)) return;
  if (locked_ != 0 && locked_ != code) return;
  makeCurrent(code);
}

void BehaviourManager::unregisterBehaviour(int code) {
  // Leaving also drops the mode's own lock, which would otherwise keep blocking the others.
  if (locked_ == code) locked_ = 0;
  if (current_ == code) makeCurrent(defaultCode_);
}

void BehaviourManager::lockTempBehaviour(int code) {
  // The first holder wins, and locking alone does not make the code current.
  if (locked_ == 0) locked_ = code;
}

void BehaviourManager::unlockTempBehaviour(int code) {
  if (locked_ == code) locked_ = 0;
}

bool BehaviourManager::isMoving() const { return std::fabs(h_) > 1e-3f || std::fabs(v_) > 1e-3f; }

Rigidbody* BehaviourManager::getRigidBody() const { return gameObject().getComponent<Rigidbody>(); }

Animator* BehaviourManager::getAnim() const { return gameObject().getComponentInChildren<Animator>(); }

void BehaviourManager::repositioning() {
  Vec3 heading = math::projectOnPlane(lastDirection, math::up());
  // A vertical or zero lastDirection has no heading, so the body's own forward is used.
  if (math::sqrLength(heading) < 1e-6f) heading = math::projectOnPlane(transform().forward(), math::up());
  if (math::sqrLength(heading) < 1e-6f) return;
  Quat upright = math::lookRotation(heading, math::up());
  Quat now = transform().rotation();
  // Each call closes a fraction of the remaining angle: at 0.06, a 90 degree tilt drops to 84.6.
  Quat next = math::slerp(now, upright, turnSmoothing);
  if (Rigidbody* rb = getRigidBody()) rb->moveRotation(next);
  else transform().setRotation(next);
}

void BehaviourManager::update() {
  h_ = Input::getAxis(horizontalAxis);
  v_ = Input::getAxis(verticalAxis);
  sprint_ = !sprintButton.empty() && Input::getButton(sprintButton);
}

void BehaviourManager::fixedUpdate() {
  // A disabled mode stays current but gets no steps.
  if (GenericBehaviour* b = behaviour(current_); b && b->isActiveAndEnabled()) b->localFixedUpdate();
}

void GenericBehaviour::reflect(Reflector<GenericBehaviour>& r) {
  r.field("behaviourManager", &GenericBehaviour::behaviourManager);
}
SKY_REGISTER(GenericBehaviour)

void BehaviourManager::reflect(Reflector<BehaviourManager>& r) {
  r.field("horizontalAxis", &BehaviourManager::horizontalAxis);
  r.field("verticalAxis", &BehaviourManager::verticalAxis);
  r.field("sprintButton", &BehaviourManager::sprintButton);
  r.field("playerCamera", &BehaviourManager::playerCamera);
  r.field("turnSmoothing", &BehaviourManager::turnSmoothing);
  r.bind("repositioning", &BehaviourManager::repositioning);
}
SKY_REGISTER(BehaviourManager)

}  // namespace sky
