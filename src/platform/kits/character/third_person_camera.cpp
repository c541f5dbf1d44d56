/*
 * Places a camera behind a target each frame, pulls it in front of obstacles and can lock the view
 * onto a tagged object. lateUpdate first settles the lock, then sets yaw and pitch from the lock
 * or the mouse, then calls place(), and turns the hero last. currentState is a working copy that
 * place() blends towards lerpState, so the entries in states stay unchanged. followPivot_ is the
 * smoothed point above the hero and distance_ the present distance from his head; both carry over
 * from frame to frame.
 */
#include "platform/kits/character/third_person_camera.h"

#include "platform/input.h"
#include "platform/kits/character/health_controller.h"
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace sky {

void ThirdPersonCamera::reflect(Reflector<ThirdPersonCamera>& r) {
  r.field("target", &ThirdPersonCamera::target);
  r.field("startState", &ThirdPersonCamera::startState);
  r.field("myDistance", &ThirdPersonCamera::myDistance);
  r.field("smoothMode", &ThirdPersonCamera::smoothMode);
  r.field("clipPadding", &ThirdPersonCamera::clipPadding);
  r.field("clipRadius", &ThirdPersonCamera::clipRadius);
  r.field("strafing", &ThirdPersonCamera::strafing);
  r.field("lockOnButton", &ThirdPersonCamera::lockOnButton);
  r.field("lockOnTags", &ThirdPersonCamera::lockOnTags);
  r.field("lockOnRange", &ThirdPersonCamera::lockOnRange);
  r.field("lockOnTurnsHero", &ThirdPersonCamera::lockOnTurnsHero);
  r.field("startPitch", &ThirdPersonCamera::startPitch);
  r.field("pivotHeight", &ThirdPersonCamera::pivotHeight);
  r.bind("snap", &ThirdPersonCamera::snap);
  r.bind("toggleLockOn", &ThirdPersonCamera::toggleLockOn);
  r.bind("lockOff", &ThirdPersonCamera::lockOff);
  r.bind("changeState", &ThirdPersonCamera::changeStateOp);
}
SKY_REGISTER(ThirdPersonCamera)

namespace {
// A jump of the hero's pivot between two frames larger than this is a move, not motion.
constexpr float kTeleportDistance = 12;

// "Default" keeps CameraState's own values. "Aiming" sets useZoom, so its distance comes from the
// state (1.6, held between 1 and 3) and myDistance has no effect on it.
std::vector<CameraState> defaultStates() {
  CameraState foot;
  foot.name = "Default";
  CameraState aim;
  aim.name = "Aiming";
  aim.defaultDistance = 1.6f;
  aim.minDistance = 1.0f;
  aim.maxDistance = 3.0f;
  aim.height = 1.65f;
  aim.right = 0.55f;
  aim.xMouseSensitivity = 1.5f;
  aim.yMouseSensitivity = 1.0f;
  aim.yMinLimit = -50;
  aim.smoothDamp = 12;
  aim.fov = 45;
  aim.useZoom = true;
  return {foot, aim};
}

// Name, mouse sensitivities and useZoom switch on the first step, while lengths, limits and field
// of view move by the fraction t. smoothDamp is not touched here; place() takes it over when the
// blend ends.
void blendState(CameraState& s, const CameraState& to, float t) {
  s.name = to.name;
  s.defaultDistance = math::lerp(s.defaultDistance, to.defaultDistance, t);
  s.minDistance = math::lerp(s.minDistance, to.minDistance, t);
  s.maxDistance = math::lerp(s.maxDistance, to.maxDistance, t);
  s.height = math::lerp(s.height, to.height, t);
  s.right = math::lerp(s.right, to.right, t);
  s.xMouseSensitivity = to.xMouseSensitivity;
  s.yMouseSensitivity = to.yMouseSensitivity;
  s.yMinLimit = math::lerp(s.yMinLimit, to.yMinLimit, t);
  s.yMaxLimit = math::lerp(s.yMaxLimit, to.yMaxLimit, t);
  s.fov = math::lerp(s.fov, to.fov, t);
  s.useZoom = to.useZoom;
}
}  // namespace

void ThirdPersonCamera::awake() {
  if (states.empty()) {
    states = defaultStates();
    // pivotHeight applies only to the built-in first state; states supplied from elsewhere keep
    // their own heights.
    states.front().height = pivotHeight;
  }
  const CameraState* s = findState(startState);
  currentState = lerpState = s ? *s : states.front();
  distance_ = wanted_ = currentState.useZoom ? currentState.defaultDistance : myDistance;
}

const CameraState* ThirdPersonCamera::findState(const std::string& name) const {
  // The first of several states with the same name wins. The pointer leads into the states vector,
  // so it must not be kept across a change to that vector.
  for (const CameraState& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

void ThirdPersonCamera::changeState(const std::string& name, bool instant) {
  const CameraState* s = findState(name);
  if (!s) {
    Log::errorf("follow camera: no state '{}'", name);
    return;
  }
  lerpState = *s;
  // Zero makes place() start blending; at 1 it leaves currentState alone.
  stateBlend_ = 0;
  if (instant) {
    currentState = *s;
    stateBlend_ = 1;
  }
}

void ThirdPersonCamera::setLookAngles(float yawDeg, float pitchDeg) {
  yaw_ = math::repeat(yawDeg, 360);
  pitch_ = math::clamp(pitchDeg, currentState.yMinLimit, currentState.yMaxLimit);
}

void ThirdPersonCamera::readAnglesFromTransform() {
  Vec3 e = math::eulerAngles(transform().rotation());
  yaw_ = e.y;
  // Euler angles may come back as 0 to 360, while the limits are signed: 350 becomes -10 before
  // the clamp, where it would otherwise end at the upper limit.
  pitch_ = e.x > 180 ? e.x - 360 : e.x;
  pitch_ = math::clamp(pitch_, currentState.yMinLimit, currentState.yMaxLimit);
}

void ThirdPersonCamera::onEnable() {
  // Carry on from where the camera is (after a swing, a vehicle camera): no jump in the view angles.
  readAnglesFromTransform();
  if (GameObject* t = target.get()) {
    followPivot_ = t->transform().position() + Vec3(0, currentState.height, 0);
    // Starting from the camera's real distance lets place() ease out from there. The upper bound
    // keeps a camera left far away from starting beyond the state's distance.
    distance_ = math::clamp(math::distance(transform().position(), followPivot_), 0.3f,
                            std::max(0.3f, stateDistance(currentState, 0)));
  }
  // Tells place() that followPivot_ is already valid and can be smoothed from.
  placed_ = true;
}

Vec3 ThirdPersonCamera::pivot() const {
  GameObject* t = target.get();
  return t ? t->transform().position() + Vec3(0, currentState.height, 0) : transform().position();
}

float ThirdPersonCamera::stateDistance(const CameraState& s, float dt) {
  if (s.useZoom) return math::clamp(s.defaultDistance, s.minDistance, s.maxDistance);
  if (!smoothMode || dt <= 0) return myDistance;
  // wanted_ still holds the last frame's result, so this eases towards myDistance: from 3 towards
  // 5 with smoothDamp 10 and dt 0.02, the step is 0.2 of the gap and gives 3.4.
  return math::lerp(wanted_, myDistance, math::clamp01(s.smoothDamp * dt));
}

float ThirdPersonCamera::cullDistance(const Vec3& from, const Vec3& dir, float wanted) const {
  GameObject* self = target.get();
  Vec3 origin = from;
  float travelled = 0;
  // Skips the hero's own colliders (at most a few) on the way out.
  for (int i = 0; i < 4; ++i) {
    RaycastHit hit;
    bool any = Physics::sphereCast(origin, clipRadius, dir, hit, wanted - travelled, cullingLayers);
    RaycastHit ray;
    // The nearer hit of the sphere and the thin ray decides.
    if (Physics::raycast(origin, dir, ray, wanted - travelled, cullingLayers) && (!any || ray.distance < hit.distance))
      hit = ray, any = true;
    if (!any) return wanted;
    GameObject* o = hit.gameObject.get();
    if (self && o && o->transform().isChildOf(self->transform())) {
      // Steps 5 cm past the hero's collider so that the next cast does not stop at the same
      // surface. The origin is computed anew from the start point and the total travelled.
      travelled += hit.distance + 0.05f;
      origin = from + dir * travelled;
      continue;
    }
    // With a hit at 2 m, clipPadding 0.1 and clipRadius 0.2, the result is 2 - 0.1 + 0.1 - 0.05 =
    // 1.95. The floor of 0.1 keeps the camera from landing on or behind the head.
    return std::max(0.1f, travelled + hit.distance - clipPadding + clipRadius * 0.5f - 0.05f);
  }
  return wanted;
}

void ThirdPersonCamera::snap() { place(0, true); }

void ThirdPersonCamera::frameHero() {
  GameObject* t = target.get();
  if (!t) return;
  framed_ = true;
  const float heading = math::eulerAngles(t->transform().rotation()).y;
  const float pitch = math::clamp(startPitch, currentState.yMinLimit, currentState.yMaxLimit);
  // Behind him first; then ever further round both sides, keeping the first view that is not pulled
  // in much, else the one that is pulled in least.
  float bestYaw = heading, bestDistance = -1;
  // Each candidate is really placed, casts included, because only place() tells how far the camera
  // gets there.
  for (float turn : {0.f, 30.f, -30.f, 60.f, -60.f, 90.f, -90.f, 135.f, -135.f, 180.f}) {
    setLookAngles(heading + turn, pitch);
    place(0, true);
    // A later view must be better by more than 0.25 m, so small gains do not move the camera away
    // from behind the hero. Starting bestDistance at -1 lets the first view always count.
    if (distance_ > bestDistance + 0.25f) bestDistance = distance_, bestYaw = heading + turn;
    // With 4 m wanted, a view that reaches 3.2 m is good enough, and the camera is already
    // standing in it.
    if (!culled_ || distance_ >= 0.8f * wanted_) return;
  }
  setLookAngles(bestYaw, pitch);
  place(0, true);
}

void ThirdPersonCamera::place(float dt, bool instant) {
  GameObject* t = target.get();
  if (!t) return;
  if (stateBlend_ < 1) {
    stateBlend_ = std::min(1.0f, stateBlend_ + dt * 4);
    float keep = currentState.smoothDamp;
    blendState(currentState, lerpState, instant ? 1.0f : math::clamp01(dt * 6));
    currentState.smoothDamp = keep;
    if (stateBlend_ >= 1) currentState.smoothDamp = lerpState.smoothDamp;
  }
  const CameraState& s = currentState;
  wanted_ = stateDistance(s, dt);
  // head is the hero's actual position this frame, while followPivot_ lags behind it. The camera
  // aims for a point built on the smooth pivot, but the obstacle check starts at the real head.
  Vec3 head = t->transform().position() + Vec3(0, s.height, 0);
  if (instant || !placed_ || s.smoothDamp <= 0) followPivot_ = head;
  else followPivot_ = math::lerp(followPivot_, head, math::clamp01(s.smoothDamp * dt));
  placed_ = true;

  Quat rot = math::euler(pitch_, yaw_, 0);
  Vec3 fwd = rot * Vec3(0, 0, 1), right = rot * Vec3(1, 0, 0);
  Vec3 want = followPivot_ + right * s.right - fwd * wanted_;
  // The camera must see the hero: whatever lies between his head and the camera pulls it in.
  Vec3 seg = want - head;
  float len = math::length(seg);
  // When the wanted point falls on the head there is no direction to divide out, so straight back
  // is used.
  Vec3 dir = len > 1e-4f ? seg / len : -fwd;
  float allowed = cullDistance(head, dir, len);
  // One centimetre of tolerance keeps rounding from counting as an obstacle; frameHero reads this
  // flag.
  culled_ = allowed < len - 0.01f;
  // In at once, out again smoothly.
  if (instant || allowed < distance_) distance_ = allowed;
  else distance_ = math::moveTowards(distance_, allowed, std::max(2.0f, len) * 2 * dt);
  // The padding sum or the 0.1 floor in cullDistance can exceed len, and the camera must not pass
  // the wanted point. The outward speed above is twice len, at least 4 m/s: for 4 m it is 8 m/s,
  // or 0.16 m in a 0.02 s frame.
  distance_ = std::min(distance_, len);
  transform().setPositionAndRotation(head + dir * distance_, rot);
}

bool ThirdPersonCamera::lockOn() {
  GameObject* self = target.get();
  if (!self) return false;
  Vec3 from = self->transform().position();
  Vec3 view = transform().forward();
  // Flattened so that a camera looking down does not add to the angle; the candidates' directions
  // are flattened too, but their distance is measured in full.
  view.y = 0;
  view = math::normalize(view);
  GameObject* best = nullptr;
  float bestScore = 1e9f;
  for (const std::string& tag : lockOnTags) {
    for (GameObject* o : gameObject().world().findAllWithTag(tag)) {
      if (o == self) continue;
      if (auto* h = o->getComponentInParent<HealthController>(); h && h->isDead()) continue;
      Vec3 d = o->transform().position() - from;
      float dist = math::length(d);
      // Closer than 0.1 m there is no useful direction to judge or turn to.
      if (dist > lockOnRange || dist < 0.1f) continue;
      d.y = 0;
      float ang = math::angle(view, d);
      if (ang > 70) continue;  // only what the player can see ahead
      // Five degrees off centre weigh as much as one metre: a target at 10 m and 10 degrees scores
      // 12 and beats one at 5 m and 40 degrees, which scores 13.
      float score = dist + ang * 0.2f;
      if (score < bestScore) bestScore = score, best = o;
    }
  }
  lock_ = best;
  // Kept apart from lock_, so that lateUpdate can still tell that a lock was held when the
  // reference has become null, and report the loss.
  locked_ = best != nullptr;
  return locked_;
}

void ThirdPersonCamera::lockOff() {
  lock_.reset();
  locked_ = false;
}

void ThirdPersonCamera::toggleLockOn() {
  if (locked_) lockOff();
  else lockOn();
  // Runs on every toggle, with false also when lockOn found nobody.
  if (onLockOnToggled) onLockOnToggled(lock_ != nullptr);
}

void ThirdPersonCamera::lateUpdate() {
  GameObject* t = target.get();
  if (!t) return;
  float dt = Time::deltaTime();
  if (Input::getButtonDown(lockOnButton)) toggleLockOn();

  // A locked target that died, vanished or ran away is let go.
  if (locked_) {
    GameObject* l = lock_.get();
    auto* h = l ? l->getComponentInParent<HealthController>() : nullptr;
    // Letting go at 1.5 times the range in which a lock is taken keeps a target at the edge from
    // being lost at once: with a range of 20 it is held up to 30.
    bool lost = !l || !l->activeInHierarchy() || (h && h->isDead()) ||
                math::distance(l->transform().position(), t->transform().position()) > lockOnRange * 1.5f;
    if (lost) {
      lockOff();
      if (onLockOnLost) onLockOnLost();
    }
  }

  // The first view, and the view after the hero was moved far at once, start behind him.
  if (!framed_ || math::distance(pivot(), followPivot_) > kTeleportDistance) {
    frameHero();
    afterCameraUpdate();
    return;
  }
  const CameraState& s = currentState;
  if (GameObject* l = lock_.get()) {
    // Aims one metre above the target's origin, measured from the pivot and not from the camera.
    Vec3 d = l->transform().position() + Vec3(0, 1.0f, 0) - pivot();
    float wantYaw = std::atan2(d.x, d.z) * math::kRad2Deg;
    yaw_ = math::repeat(math::lerpAngle(yaw_, wantYaw, math::clamp01(dt * 8)), 360);
    float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // Positive pitch looks down, and 8 degrees are added so the view comes from slightly above: a
    // point 0.5 m below the pivot and 4 m away gives about 7 + 8 = 15 degrees.
    float wantPitch = math::clamp(-std::atan2(d.y, flat) * math::kRad2Deg + 8, s.yMinLimit, s.yMaxLimit);
    pitch_ = math::lerp(pitch_, wantPitch, math::clamp01(dt * 4));
  } else {
    // Yaw wraps, so 350 plus 20 becomes 10, while pitch stops at the state's limits.
    yaw_ = math::repeat(yaw_ + Input::getAxis("Mouse X") * s.xMouseSensitivity, 360);
    pitch_ = math::clamp(pitch_ - Input::getAxis("Mouse Y") * s.yMouseSensitivity, s.yMinLimit, s.yMaxLimit);
  }
  // The angles must be final here, since place() builds the camera's rotation from them.
  place(dt, false);
  afterCameraUpdate();
}

void ThirdPersonCamera::afterCameraUpdate() {
  GameObject* t = target.get();
  if (!t) return;
  if (GameObject* l = lock_.get()) {
    // During a lock the strafing turn below is skipped as well, so with lockOnTurnsHero off
    // nothing here turns the hero.
    if (!lockOnTurnsHero) return;
    Vec3 d = l->transform().position() - t->transform().position();
    d.y = 0;
    // Height is removed so he stays upright; a target straight above or below leaves no direction,
    // and he keeps his rotation.
    if (math::sqrLength(d) > 1e-4f) t->transform().setRotation(math::lookRotation(d));
    return;
  }
  if (isStrafing()) t->transform().setRotation(math::euler(0, yaw_, 0));
}

}  // namespace sky
