#include "platform/kits/character/third_person_controller.h"

#include "platform/input.h"
#include "platform/kits/character/third_person_camera.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace sky {

void ThirdPersonController::reflect(Reflector<ThirdPersonController>& r) {
  r.field("walkSpeed", &ThirdPersonController::walkSpeed);
  r.field("runSpeed", &ThirdPersonController::runSpeed);
  r.field("runThreshold", &ThirdPersonController::runThreshold);
  r.field("jumpHeight", &ThirdPersonController::jumpHeight);
  r.field("groundAcceleration", &ThirdPersonController::groundAcceleration);
  r.field("airControl", &ThirdPersonController::airControl);
  r.field("turnSpeed", &ThirdPersonController::turnSpeed);
  r.field("stepOffset", &ThirdPersonController::stepOffset);
  r.field("slopeLimit", &ThirdPersonController::slopeLimit);
  r.field("groundCheckDistance", &ThirdPersonController::groundCheckDistance);
  r.field("cameraTransform", &ThirdPersonController::cameraTransform);
  r.field("useInput", &ThirdPersonController::useInput);
  r.field("horizontalAxis", &ThirdPersonController::horizontalAxis);
  r.field("verticalAxis", &ThirdPersonController::verticalAxis);
  r.field("jumpButton", &ThirdPersonController::jumpButton);
  r.field("runButton", &ThirdPersonController::runButton);
  r.bind("Jump", &ThirdPersonController::requestJump);
}
SKY_REGISTER(ThirdPersonController)

void ThirdPersonController::addBody(GameObject& hero) {
  if (!hero.getComponent<CapsuleCollider>()) {
    auto* c = hero.addComponent<CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 1.8f;
    c->center = {0, 0.9f, 0};
  }
  if (!hero.getComponent<Rigidbody>()) {
    auto* b = hero.addComponent<Rigidbody>();
    b->mass = 70;
    b->setFreezeRotation(true);
    b->interpolation = RigidbodyInterpolation::Interpolate;
  }
}

Rigidbody* ThirdPersonController::body() const { return gameObject().getComponent<Rigidbody>(); }
CapsuleCollider* ThirdPersonController::capsule() const { return gameObject().getComponent<CapsuleCollider>(); }

void ThirdPersonController::awake() {
  if (Rigidbody* b = body()) b->setFreezeRotation(true);
}

void ThirdPersonController::start() {
  if (!body()) Log::errorf("the hero controller on '{}' has no rigid body", gameObject().path());
  if (Animator* a = animator()) a->setBool("IsGrounded", true);
}

void ThirdPersonController::setMoveInput(const Vec3& worldDirection, bool run) {
  scriptedMove_ = math::clampMagnitude(Vec3(worldDirection.x, 0, worldDirection.z), 1);
  scriptedRun_ = run;
  hasScriptedMove_ = math::sqrLength(scriptedMove_) > 0 || run;
}

Vec3 ThirdPersonController::feet() const {
  Vec3 p = transform().position();
  if (CapsuleCollider* c = capsule()) p += transform().rotation() * (c->center - Vec3(0, c->height * 0.5f, 0));
  return p;
}

float ThirdPersonController::horizontalSpeed() const {
  Rigidbody* b = body();
  if (!b) return 0;
  Vec3 v = b->velocity();
  return std::sqrt(v.x * v.x + v.z * v.z);
}

ThirdPersonCamera* ThirdPersonController::followCamera() const {
  if (ThirdPersonCamera* c = camera_.get()) return c;
  double now = gameObject().world().time().unscaledTime;
  if (now < nextCameraLookup_) return nullptr;
  nextCameraLookup_ = now + 1.0;
  camera_ = gameObject().world().findObjectOfType<ThirdPersonCamera>();
  return camera_.get();
}

Vec3 ThirdPersonController::cameraForward() const {
  const Transform* cam = nullptr;
  if (GameObject* o = cameraTransform.get()) cam = &o->transform();
  else if (auto* follow = followCamera()) cam = &follow->transform();
  Vec3 f = cam ? cam->forward() : Vec3(0, 0, 1);
  f.y = 0;
  if (math::sqrLength(f) < 1e-6f && cam) f = cam->up() * -1.0f, f.y = 0;  // looking straight down
  return math::sqrLength(f) < 1e-6f ? Vec3(0, 0, 1) : math::normalize(f);
}

void ThirdPersonController::onControlLost() {
  stick_ = Vec3(0);
  jumpRequested_ = false;
}

void ThirdPersonController::update() {
  HealthController::update();
  if (!useInput || hasScriptedMove_) {
    runHeld_ = false;
    return;
  }
  // The stick in camera space; read every frame so that the physics step uses the latest value.
  float h = Input::getAxis(horizontalAxis), v = Input::getAxis(verticalAxis);
  Vec3 fwd = cameraForward();
  Vec3 right = math::cross(Vec3(0, 1, 0), fwd);
  stick_ = math::clampMagnitude(fwd * v + right * h, 1);
  runHeld_ = Input::getButton(runButton);
}

void ThirdPersonController::fixedUpdate() {
  if (useInput && Input::getButtonDownFixed(jumpButton)) jumpRequested_ = true;
  checkGround();
  move(Time::fixedDeltaTime());
  jumpRequested_ = false;
}

void ThirdPersonController::checkGround() {
  Rigidbody* b = body();
  CapsuleCollider* c = capsule();
  if (!b || b->isKinematic) {
    // Held by something else (a rope, a wall): not standing on anything.
    grounded_ = false;
    if (Animator* a = animator()) a->setBool("IsGrounded", false);
    return;
  }
  float radius = c ? c->radius : 0.3f;
  Vec3 up = transform().rotation() * Vec3(0, 1, 0);
  Vec3 base = feet();
  bool rising = b->velocity().y > 1.0f && gameObject().world().time().fixedTime - jumpedAt_ < 0.5;
  RaycastHit hit;
  bool found = false;
  // A ray straight down from inside the feet answers on open ground. Only where it finds nothing or
  // nothing to stand on (the hero is at a ledge or on an edge) does a slightly thinner sphere, dropped
  // through the bottom of the capsule, look for what a ray would miss; a sphere sweep ends in Bullet's
  // penetration solver, which costs as much as the rest of the frame.
  const bool ray = Physics::raycast(base + up * 0.1f, -up, hit, 0.1f + groundCheckDistance, groundLayers);
  if (ray && math::angle(hit.normal, up) <= slopeLimit + 1) {
    found = true;
  } else {
    // It starts well inside the capsule, clear of the ground the hero rests on.
    float probe = radius * 0.9f;
    float lift = std::max(0.0f, std::min(0.5f, (c ? c->height : 1.8f) * 0.5f - radius));
    Vec3 from = base + up * (radius + lift);
    RaycastHit wide;
    if (Physics::sphereCast(from, probe, -up, wide, lift + radius - probe + groundCheckDistance, groundLayers)) {
      hit = wide;
      found = true;
    } else {
      found = ray;  // a steep surface under the feet
    }
  }
  bool walkable = found && math::angle(hit.normal, up) <= slopeLimit + 1;
  grounded_ = found && walkable && !rising;
  groundNormal_ = grounded_ ? hit.normal : up;
  if (Animator* a = animator()) a->setBool("IsGrounded", grounded_);
}

bool ThirdPersonController::stepUp(const Vec3& dir) {
  CapsuleCollider* c = capsule();
  Rigidbody* b = body();
  if (!b) return false;
  float radius = c ? c->radius : 0.3f;
  Vec3 base = feet();
  float reach = radius + 0.15f;
  RaycastHit low;
  // Something in front at ankle height that is too steep to walk up...
  if (!Physics::raycast(base + Vec3(0, 0.05f, 0), dir, low, reach, groundLayers)) return false;
  if (math::angle(low.normal, Vec3(0, 1, 0)) <= slopeLimit) return false;
  // ...with free space above the highest step, both at the feet and at the head...
  float top = stepOffset + 0.05f;
  if (Physics::raycast(base + Vec3(0, top, 0), dir, reach + 0.1f, groundLayers)) return false;
  float height = c ? c->height : 1.8f;
  if (Physics::raycast(base + Vec3(0, std::min(height - 0.1f, top + height * 0.5f), 0), dir, reach + 0.1f,
                       groundLayers))
    return false;
  // ...and a walkable top to stand on.
  RaycastHit tread;
  Vec3 over = base + Vec3(0, top, 0) + dir * (low.distance + 0.08f);
  if (!Physics::raycast(over, Vec3(0, -1, 0), tread, top, groundLayers)) return false;
  float rise = tread.point.y - base.y;
  if (rise < 0.02f || rise > stepOffset || tread.normal.y < std::cos(slopeLimit * math::kDeg2Rad)) return false;
  // Room for the body on the tread (his own colliders aside).
  for (Collider* other : Physics::overlapSphere(tread.point + Vec3(0, radius + 0.03f, 0), radius * 0.9f, groundLayers,
                                                QueryTriggers::Ignore))
    if (!other->transform().isChildOf(transform())) return false;
  b->movePosition(b->position() + Vec3(0, rise + 0.02f, 0) + dir * 0.04f);
  return true;
}

void ThirdPersonController::move(float dt) {
  Rigidbody* b = body();
  Animator* a = animator();
  if (!b || b->isKinematic) {
    if (a) {
      a->setFloat("Forward", 0);
      a->setFloat("Jump", 0);
    }
    return;
  }
  bool canControl = !locked_ && !isDead() && !isStaggered();
  Vec3 wish = hasScriptedMove_ ? scriptedMove_ : stick_;
  bool runFlag = hasScriptedMove_ ? scriptedRun_ : runHeld_;
  if (!canControl) wish = Vec3(0);
  float amount = math::length(wish);
  Vec3 dir = amount > 1e-4f ? wish / amount : Vec3(0);
  running_ = amount > 1e-4f && (amount > runThreshold || runFlag);
  float speed = running_ ? runSpeed : walkSpeed * std::min(1.0f, amount / 0.5f);
  if (amount <= 1e-4f) speed = 0;
  Vec3 wanted = dir * speed;

  Vec3 v = b->velocity();
  Vec3 flat(v.x, 0, v.z);
  if (grounded_) {
    Vec3 next = math::moveTowards(flat, wanted, groundAcceleration * dt);
    // Along the ground, so that slopes are walked up and down rather than bumped into.
    Vec3 along = math::projectOnPlane(next, groundNormal_);
    if (math::sqrLength(along) > 1e-8f) along = math::normalize(along) * math::length(next);
    float vy = along.y;
    if (math::sqrLength(next) < 1e-6f) vy = std::min(v.y, 0.0f);
    v = Vec3(along.x, vy, along.z);
    if (amount > 1e-4f) stepUp(dir);
    if (jumpRequested_ && canControl) {
      v.y = std::sqrt(2 * 9.81f * std::max(0.0f, jumpHeight));
      jumpedAt_ = gameObject().world().time().fixedTime;
      grounded_ = false;
      if (a) a->setBool("IsGrounded", false);
    }
  } else {
    // Air control: steer towards the wish, never faster than the larger of the take-off and run speeds.
    Vec3 next = math::moveTowards(flat, wanted, airControl * dt);
    float cap = std::max(math::length(flat), amount > 1e-4f ? speed : 0.0f);
    next = math::clampMagnitude(next, cap);
    if (amount <= 1e-4f) next = flat;  // no wish: keep the jump's momentum
    v = Vec3(next.x, v.y, next.z);
  }
  b->setVelocity(v);

  // Face the way he moves, unless the follow camera turns him with the view (strafing).
  bool cameraTurns = false;
  if (auto* cam = followCamera(); cam && cam->isActiveAndEnabled())
    cameraTurns = cam->target.get() == &gameObject() && cam->isStrafing();
  float before = math::eulerAngles(transform().rotation()).y;
  if (!cameraTurns && amount > 1e-4f && canControl) {
    Quat want = math::lookRotation(dir);
    transform().setRotation(math::rotateTowards(transform().rotation(), want, turnSpeed * dt));
  }
  float after = math::eulerAngles(transform().rotation()).y;
  turn_ = math::lerp(turn_, math::clamp(math::deltaAngle(before, after) / (turnSpeed * dt + 1e-4f), -1.0f, 1.0f), 0.2f);

  if (a) {
    float hs = std::sqrt(v.x * v.x + v.z * v.z);
    float forward = hs <= walkSpeed ? 0.5f * hs / std::max(0.01f, walkSpeed)
                                    : 0.5f + 0.5f * (hs - walkSpeed) / std::max(0.01f, runSpeed - walkSpeed);
    a->setFloat("Forward", math::clamp01(forward));
    a->setFloat("Turn", turn_);
    a->setFloat("Jump", grounded_ ? 0.0f : v.y);
  }
}

}  // namespace sky
