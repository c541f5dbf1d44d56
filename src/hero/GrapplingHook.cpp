/*
 * Runs the rope as one pass per physics step: a press, the flight, a reset, the crawl, the wall
 * probe, the pull and the rope's drawing, in that order. A shot stores the grapple point in loc,
 * holds the body and schedules startFlying(). flying() then carries him until he is near loc,
 * unless onTriggerEnter() catches him on a wall first. Both endings set flyCheck and lay him
 * against the wall, where crawlMove() moves him and wallProbe() watches for the edge.
 * GameConstants::swingCheck arms that release.
 */
#include "hero/GrapplingHook.h"

#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/render_components.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

#include <cmath>

namespace sky {

namespace {
constexpr float kArrivalDistance = 0.8f;  // the flight ends closer than this to the grapple point
constexpr float kWallProbeLength = 4.0f;  // the wall must be this close below the crawling hero's belly
constexpr float kPullEndDistance = 2.0f;  // a pull ends this close to the bring point
// Longer than the default maxDistance of 120, so a press can pull something that is too far away
// to fly to.
constexpr float kPullReach = 1000.0f;
constexpr float kFlightDelay = 0.5f;      // from the rope hit to the start of the flight
constexpr float kWallArmDelay = 1.0f;     // clinging this long arms the top-of-wall release
constexpr float kReleaseHop = 25.0f;      // forward crawl step of the release hop, in stick units
}  // namespace

void GrapplingHook::reflect(Reflector<GrapplingHook>& r) {
  r.field("cam", &GrapplingHook::cam);
  r.field("whatToGrapple", &GrapplingHook::whatToGrapple);
  r.field("maxDistance", &GrapplingHook::maxDistance);
  r.field("isFlying", &GrapplingHook::isFlying);
  r.field("loc", &GrapplingHook::loc);
  r.field("speed", &GrapplingHook::speed);
  r.field("hand", &GrapplingHook::hand);
  r.field("player", &GrapplingHook::player);
  r.field("LR", &GrapplingHook::LR);
  r.field("isSwinging", &GrapplingHook::isSwinging);
  r.field("rightHandIK", &GrapplingHook::rightHandIK);
  r.field("leftHandIK", &GrapplingHook::leftHandIK);
  r.field("playerRayDistance", &GrapplingHook::playerRayDistance);
  r.field("moveJoyStick", &GrapplingHook::moveJoyStick);
  r.field("crawlJoyStick", &GrapplingHook::crawlJoyStick);
  r.field("bringPosition", &GrapplingHook::bringPosition);
  r.field("ps", &GrapplingHook::ps);
  r.field("directionVector", &GrapplingHook::directionVector);
  r.field("graplingSound", &GrapplingHook::graplingSound);
  r.field("rightHandSP", &GrapplingHook::rightHandSP);
  r.field("leftHandSP", &GrapplingHook::leftHandSP);
  r.field("finalSP", &GrapplingHook::finalSP);
  r.field("topRopeSP", &GrapplingHook::topRopeSP);
  r.field("buildingHit", &GrapplingHook::buildingHit);
  r.field("flyCheck", &GrapplingHook::flyCheck);
  // The names bound here are the ones invoke("startFlying") and invoke("setSwingCheck") pass, so
  // renaming one means changing both places.
  r.bind("findSpot", &GrapplingHook::findSpot);
  r.bind("startFlying", &GrapplingHook::startFlying);
  r.bind("flying", &GrapplingHook::flying);
  r.bind("workingRotation", &GrapplingHook::workingRotation);
  r.bind("rotateHero", &GrapplingHook::rotateHero);
  r.bind("rotateHero2", &GrapplingHook::rotateHero2);
  r.bind("setSwingCheck", &GrapplingHook::setSwingCheck);
  r.bind("changeAnimBool", &GrapplingHook::changeAnimBool);
  r.bind("setRightSP", &GrapplingHook::setRightSP);
  r.bind("setLeftSP", &GrapplingHook::setLeftSP);
  r.bind("startCrawling", &GrapplingHook::startCrawling);
}
SKY_REGISTER(GrapplingHook)

void GrapplingHook::start() {
  anim = gameObject().getComponent<Animator>();
  rb = gameObject().getComponent<Rigidbody>();
  gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
  if (!player) player = &gameObject();
  // Until setRightSP() is called, the swing rope leaves from the left hand.
  finalSP = leftHandSP;
  isFlying = isSwinging = flyCheck = pulling = false;
  showRope(false);
}

// ---- The physics step ------------------------------------------------------------------------------

void GrapplingHook::fixedUpdate() {
  if (Input::getButtonDownFixed("grab")) {
    // One press fires two independent rays: findSpot() looks for a surface under its layer mask,
    // BringIt() for something to pull on all layers. Both may hit. The flag arms the release in
    // wallProbe(), which still waits for flyCheck.
    GameConstants::swingCheck = true;
    findSpot();
    BringIt();
  }
  if (isFlying) flying();
  // Comes after the flight step, so that a reset in the same step has the last word on the
  // animator flags and gives the body back to physics.
  if (Input::getKey("Space") || GameConstants::resetGrapling) resetRope();
  crawlMove();
  wallProbe();
  if (pulling) pullStep();
  ropeDisplay();
}

// Keeps the turn about the vertical axis by dropping the quaternion's x and z and scaling the rest
// back to length 1. With y = 0.3 and w = 0.4 the length is 0.5, which gives y = 0.6 and w = 0.8.
// If both are near 0 no heading is left to keep, and the identity avoids a division by zero.
void GrapplingHook::resetRope() {
  isFlying = false;
  // Keep the heading, stand upright.
  Quat q = body().rotation();
  Quat upright = math::quat(0, q.y, 0, q.w);
  float n = std::sqrt(upright.y * upright.y + upright.w * upright.w);
  // Quat's constructor takes w first, whereas math::quat above takes x, y, z, w.
  body().setRotation(n > 1e-6f ? Quat(upright.w / n, 0, upright.y / n, 0) : math::identity());
  setKinematic(false);
  showRope(false);
  trail(false);
  setBool("crawl", false);
  setBool("fly", false);
  GameConstants::swingCheck = false;
  showJoysticks(false);
}

// The stick moves him in the body's own axes. Lying on a wall with a pitch of -90 his forward axis
// points up, so pushing the stick forward climbs.
void GrapplingHook::crawlMove() {
  moveDir = Vec3(Input::getAxis("Mouse X1"), 0, Input::getAxis("Mouse Y1"));
  // The crawl stick is 0 whenever it is hidden; a zero step would only re-place the body where it is.
  if (moveDir == Vec3(0) || !rb) return;
  Vec3 step = body().rotation() * moveDir * playerRayDistance * Time::deltaTime();
  rb->movePosition(rb->position() + step);
}

void GrapplingHook::wallProbe() {
  Transform& b = body();
  for (const RaycastHit& h : Physics::raycastAll(b.position(), -b.up(), kWallProbeLength)) {
    if (ownCollider(h.collider.get())) continue;
    playerHit = h;
    return;  // the wall is still below his belly
  }
  // Reached when nothing but the hero himself lies within the probe's length. Without the flyCheck
  // test a hero who is merely falling would be taken for one who has crawled over the top edge.
  if (!GameConstants::swingCheck || isFlying || !flyCheck) return;

  // Over the top edge: stand up and hop forward onto the roof.
  GameConstants::swingCheck = false;
  // With swingCheck and flyCheck both down the release runs once. The next one needs a new
  // attachment and a new arming.
  flyCheck = false;
  setBool("crawl", false);
  setBool("startCrawl", false);
  showJoysticks(false);
  GameConstants::isStafing = true;
  b.setLocalEulerAngles(Vec3(0, b.localEulerAngles().y, 0));
  setKinematic(false);
  moveDir = Vec3(0, 0, kReleaseHop);
  // The rotation is read after he was stood upright, so the hop goes forward over the roof and not
  // up along the wall. With playerRayDistance 1 and a step of 0.02 s it covers 25 * 0.02 = 0.5 m.
  if (rb) rb->movePosition(rb->position() + b.rotation() * moveDir * playerRayDistance * Time::deltaTime());
  std::string xAxis = "Mouse X1", yAxis = "Mouse Y1";
  if (crawlJoyStick)
    if (auto* j = crawlJoyStick->getComponent<Joystick>()) {
      xAxis = j->horizontalAxis;
      yAxis = j->verticalAxis;
    }
  // The stick may have been hidden while still pushed. Clearing its axes keeps crawlMove() from
  // carrying that last push on across the roof.
  Input::resetAxis(xAxis);
  Input::resetAxis(yAxis);
}

void GrapplingHook::pullStep() {
  GameObject* target = pulledChar.get();
  // A target can still be reachable after its destruction was requested, so both states are
  // tested.
  if (!target || target->destroyRequested()) {
    // The pulled thing is gone (killed, despawned): the pull ends with it.
    pulling = false;
    pulledChar.reset();
    showRope(false);
    return;
  }
  Vec3 bring = bringPosition ? bringPosition->transform().position() : transform().position();
  showRope(true);
  setRope(0, hand ? hand->transform().position() : transform().position());
  setRope(1, target->transform().position());
  if (anim && bringPosition) {
    anim->setIKPositionWeight(AvatarIKGoal::RightHand, 1);
    anim->setIKRotationWeight(AvatarIKGoal::RightHand, 1);
    anim->setIKPosition(AvatarIKGoal::RightHand, bring);
    anim->setIKRotation(AvatarIKGoal::RightHand, bringPosition->transform().rotation());
  }
  Vec3 from = target->transform().position();
  float d = math::distance(from, bring);
  float reach = math::distance(transform().position(), from);
  // The fraction is based on the distance from hero to target but applied to the way from target
  // to bring point. At speed 5, a 0.02 s step and 10 m of reach it is 0.01, so a target 9 m from
  // the bring point moves 0.09 m. A reach near 0 would divide by zero and takes the whole way at
  // once.
  float fraction = reach > 1e-4f ? speed * Time::deltaTime() / reach : 1.0f;
  target->transform().setPosition(math::lerp(from, bring, fraction));
  // d was measured before this step's move, so the pull ends one step after the target has come
  // within range.
  if (d < kPullEndDistance) {
    pulling = false;
    showRope(false);
  }
}

// Runs last in the step so that a swing overrides the rope ends the flight or the pull has just
// set.
void GrapplingHook::ropeDisplay() {
  if (GameConstants::isSwinging) {
    if (topRopeSP) setRope(1, topRopeSP->transform().position());
    if (finalSP) setRope(0, finalSP->transform().position());
    showRope(true);
    return;
  }
  if (!isFlying && !pulling) showRope(false);
  setBool("swing", false);
}

// ---- Rope shot and flight --------------------------------------------------------------------------

void GrapplingHook::findSpot() {
  RaycastHit hit;
  // A miss leaves everything as it was, including a flight or cling already under way.
  if (!castFromCamera(maxDistance, static_cast<uint32_t>(whatToGrapple), hit)) return;
  hit2 = hit;
  isSwinging = true;
  if (graplingSound) graplingSound->play();
  invoke("startFlying", kFlightDelay);
  // flying() reads loc afresh in each step, so a second shot during a flight redirects it at once.
  loc = hit.point;
  // Keeps him in place during the delay before the flight, when gravity would otherwise pull him
  // down.
  setKinematic(true);
  setRope(1, loc);
  setRope(0, hand ? hand->transform().position() : transform().position());
  showRope(true);
}

void GrapplingHook::startFlying() {
  isFlying = true;
  // A fixed half turn that ignores the rope's direction. When this object is itself the body, the
  // first flying() step replaces it with lookAt(loc), unless he is already at loc.
  body().setRotation(math::quat(-0.7071068f, 0.7071068f, 0, 0));
  isSwinging = false;
}

void GrapplingHook::flying() {
  // The rope carries him: held by it whatever happened since the shot (a release or a reset in the
  // half second before the flight gives the body back to physics, and the arrival relies on the hold).
  setKinematic(true);
  Transform& t = transform();
  Vec3 pos = t.position();
  float dist = math::distance(pos, loc);
  // Dividing by the distance makes the step length constant: at speed 5 and 0.02 s he moves 0.1 m,
  // whether loc is 20 m away (fraction 0.005) or 2 m (0.05). The test avoids dividing by zero at
  // loc itself.
  if (dist > 1e-5f) t.setPosition(math::lerp(pos, loc, speed * Time::deltaTime() / dist));
  setRope(0, hand ? hand->transform().position() : t.position());
  setBool("fly", true);
  setBool("crawl", false);
  if (math::distance(t.position(), loc) > 1e-4f) t.lookAt(loc);
  trail(true);
  showRope(true);
  // While this is false the follow camera does not turn him with the view, which would work
  // against lookAt().
  GameConstants::isStafing = false;

  if (math::distance(t.position(), loc) < kArrivalDistance) {
    isFlying = false;
    flyCheck = true;
    if (graplingSound) graplingSound->stop();
    trail(false);
    // Must happen in this step: fixedUpdate() goes on to wallProbe(), which casts along the body's
    // down axis. With flyCheck already set and swingCheck armed by the press, a probe that misses
    // the wall would release him at once.
    workingRotation();
    showJoysticks(true);
    setBool("fly", false);
    showRope(false);
  }
}

// ---- The wall ---------------------------------------------------------------------------------------

void GrapplingHook::onTriggerEnter(Collider& other) {
  // Touching a "grap" collider attaches him even when no flight is running, so the whole attached
  // state is set here and not taken over from flying().
  if (!other.gameObject().compareTag("grap") || oneTimeCheck) return;
  isFlying = false;
  flyCheck = true;
  trail(false);
  showJoysticks(true);
  setKinematic(true);
  setBool("fly", false);
  setBool("swing", false);
  if (GamePlayManager* g = gpm.get()) {
    g->toggleSwing(false);
    // fixedUpdate() calls resetRope() for as long as GameConstants::resetGrapling holds, and that
    // would take him off the wall again.
    g->toggleResetGrapling(false);
  }
  showRope(false);
  GameConstants::isStafing = false;
  if (graplingSound) graplingSound->stop();
  workingRotation();
  // A hero who touched the wall without a shot may have swingCheck down, and then wallProbe()
  // cannot release him before this call comes.
  invoke("setSwingCheck", kWallArmDelay);
}

void GrapplingHook::workingRotation() {
  rotateHero();
  setBool("crawl", true);
}

// Maps a heading to the yaw used on the wall: 30 gives 0, 60 and 120 give 90, 170 gives 179, 230
// and 300 give -90. The bounds are exclusive, so exactly 0, 45, 100, 150, 200 or 270 matches no
// row and comes back unchanged as "...".
float GrapplingHook::snapYaw(float y, const char** row) {
  auto pick = [&](float a, const char* r) {
    if (row) *row = r;
    return a;
  };
  if (y > 0 && y < 45) return pick(0, "1");
  if (y > 45 && y < 100) return pick(90, "1.5");
  if (y > 100 && y < 150) return pick(90, "2");
  if (y > 150 && y < 200) return pick(179, "3");
  if (y > 200 && y < 270) return pick(-90, "4");
  if (y > 270) return pick(-90, "5");
  return pick(y, "...");
}

// The hero's local yaw. Reading Euler angles back carries float noise of about 1e-5 degrees; rounding to a
// thousandth of a degree lets a heading set to exactly 45 (or 0, 100, ...) read as that value.
float GrapplingHook::headingOf(const Transform& t) {
  float y = std::round(t.localEulerAngles().y * 1000.0f) / 1000.0f;
  // Rounding can reach a full turn: 359.9996 becomes 360, which is returned as 0 to stay below
  // 360.
  return y >= 360.0f ? y - 360.0f : y;
}

void GrapplingHook::rotateHero() {
  Transform& b = body();
  // A pitch of -90 turns his belly towards the snapped heading and his head up, which is the pose
  // crawlMove() and wallProbe() count on.
  b.setLocalEulerAngles(Vec3(-90, snapYaw(headingOf(b)), 0));
}

void GrapplingHook::rotateHero2() {
  Transform& b = body();
  const char* row = "...";
  float a = snapYaw(headingOf(b), &row);
  b.setLocalEulerAngles(Vec3(0, a, 0));
  Log::info(row);
}

void GrapplingHook::setSwingCheck() { GameConstants::swingCheck = true; }

void GrapplingHook::changeAnimBool(bool val) {
  setBool("startCrawl", val);
  // Holds the body whatever `val` is. It goes back to physics in resetRope() or in the release of
  // wallProbe().
  setKinematic(true);
}

void GrapplingHook::setRightSP() { finalSP = rightHandSP; }
void GrapplingHook::setLeftSP() { finalSP = leftHandSP; }

// ---- Pull -------------------------------------------------------------------------------------------

void GrapplingHook::BringIt() {
  RaycastHit hit;
  if (!castFromCamera(kPullReach, Layers::kAll, hit) || !hit.gameObject) return;
  GameObject& o = *hit.gameObject;
  GameObject* target = nullptr;
  // These need a Rigidbody on the very object that was hit, while a weapon may be hit on a child
  // and is then moved by the parent that has the body. A "pullable" needs none.
  if (o.compareTag("Enemy") || o.compareTag("Enemy2") || o.compareTag("robot")) {
    if (auto* body = o.getComponent<Rigidbody>()) target = &body->gameObject();
  } else if (o.compareTag("Weapon")) {
    if (auto* body = o.getComponentInParent<Rigidbody>()) target = &body->gameObject();
  } else if (o.compareTag("pullable")) {
    target = &o;
  }
  // Finding no target leaves a running pull alone, whereas a new target replaces the old one.
  if (!target) return;
  pulledChar = target;
  pulling = true;
}

// ---- IK pass ----------------------------------------------------------------------------------------

void GrapplingHook::onAnimatorIK(int) {
  if (isFlying && anim && leftHandIK) {
    anim->setIKPositionWeight(AvatarIKGoal::LeftHand, 1);
    anim->setIKRotationWeight(AvatarIKGoal::LeftHand, 1);
    anim->setIKPosition(AvatarIKGoal::LeftHand, leftHandIK->transform().position());
    anim->setIKRotation(AvatarIKGoal::LeftHand, leftHandIK->transform().rotation());
  }
  // Between the shot and the flight neither isFlying nor pulling need hold, so ropeDisplay() hides
  // the rope in the physics step. This shows it again.
  if (isSwinging) showRope(true);
}

// ---- Helpers ----------------------------------------------------------------------------------------

Transform& GrapplingHook::body() { return player ? player->transform() : transform(); }

void GrapplingHook::showRope(bool shown) {
  if (LineRenderer* l = LR.get()) l->setEnabled(shown);
}

void GrapplingHook::setRope(int index, const Vec3& p) {
  LineRenderer* l = LR.get();
  if (!l) return;
  // The rope needs both of its points before either can be placed.
  if (l->positionCount() < 2) l->setPositionCount(2);
  l->setPosition(index, p);
}

void GrapplingHook::showJoysticks(bool crawling) {
  if (moveJoyStick) moveJoyStick->setActive(!crawling);
  if (crawlJoyStick) crawlJoyStick->setActive(crawling);
}

void GrapplingHook::trail(bool on) {
  ParticleSystem* p = ps.get();
  if (!p) return;
  // flying() asks for the trail in each step, so play() is called only when it is not running yet.
  if (on && !p->isPlaying()) p->play();
  if (!on && p->isPlaying()) p->stop();
}

void GrapplingHook::setBool(const char* name, bool value) {
  if (Animator* a = anim.get()) a->setBool(name, value);
}

void GrapplingHook::setKinematic(bool k) {
  if (Rigidbody* r = rb.get()) r->isKinematic = k;
}

// The hero's own colliders (body capsule, reach trigger) never stop his rays.
bool GrapplingHook::ownCollider(const Collider* c) const {
  return c && c->gameObject().transform().isChildOf(gameObject().transform());
}

bool GrapplingHook::castFromCamera(float distance, uint32_t mask, RaycastHit& out) const {
  // Without a camera of its own the rope aims with the camera that draws.
  const Transform* view = cam ? &cam->transform() : nullptr;
  if (!view)
    if (Camera* main = Camera::main(gameObject().world())) view = &main->transform();
  if (!view) return false;
  const Transform& c = *view;
  // The first hit that is not the hero's own wins, so the result depends on the order in which
  // raycastAll() returns its hits.
  for (const RaycastHit& h : Physics::raycastAll(c.position(), c.forward(), distance, mask)) {
    if (ownCollider(h.collider.get())) continue;
    out = h;
    return true;
  }
  return false;
}

}  // namespace sky
