// GamePlayManager: the chosen hero's power button and labels, the projectile powers, the air throw, and
// switching the hero and the camera into and out of rope swinging.
#include "gameplay/GamePlayManager.h"

#include "hero/GrapplingHook.h"
#include "hero/HeroFollowCamera.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

namespace {

// Shows the chosen hero's power controls, fires projectile powers and moves the camera between
// following and swinging. A projectile power takes two steps: a show method locks its button and
// raises an animator flag, then the matching Reset method, called after the wind-up, spawns the
// projectile, lowers the flag and frees the button. Swinging hangs the main camera on the player
// with its follow behaviour off, and leaving the swing reverses both. Missing scene objects or
// components are skipped throughout.
constexpr float kPowerWindUp = 0.9f;         // power animation before the projectile leaves the hand
constexpr float kProjectileLifetime = 15.0f; // a spawned projectile copy is removed after this
constexpr float kInterpolationHold = 1.0f;   // resetRigidBody -> resetRigidBody2
constexpr float kCamDistance = 2.5f;

// Looked up afresh on each use and null when the object or its Animator is missing, so callers
// test the result.
Animator* animatorOf(const Ref<GameObject>& o) { return o ? o->getComponent<Animator>() : nullptr; }

void setInteractable(const Ref<GameObject>& o, bool v) {
  if (o)
    if (auto* b = o->getComponent<Button>()) b->interactable = v;
}

// An index past the end is ignored, so a list with fewer entries than there are heroes does no
// harm.
void activate(const std::vector<Ref<GameObject>>& list, size_t i) {
  if (i < list.size() && list[i]) list[i]->setActive(true);
}

HeroFollowCamera* followCamera(const Ref<GameObject>& mainCam) {
  return mainCam ? mainCam->getComponent<HeroFollowCamera>() : nullptr;
}

}  // namespace

void GamePlayManager::reflectPowers(Reflector<GamePlayManager>& r) {
  r.bind("loadPowerSystem", &GamePlayManager::loadPowerSystem);
  r.bind("hadukin", &GamePlayManager::hadukin);
  r.bind("showHadukin", &GamePlayManager::showHadukin);
  r.bind("ResetHadukin", &GamePlayManager::ResetHadukin);
  r.bind("showHadukin2", &GamePlayManager::showHadukin2);
  r.bind("ResetHadukin2", &GamePlayManager::ResetHadukin2);
  r.bind("showHadukin3", &GamePlayManager::showHadukin3);
  r.bind("ResetHadukin3", &GamePlayManager::ResetHadukin3);
  r.bind("toggleAirThrow", &GamePlayManager::toggleAirThrow);
  r.bind("toggleSwing", &GamePlayManager::toggleSwing);
  r.bind("toggleResetGrapling", &GamePlayManager::toggleResetGrapling);
  r.bind("setSmoothDamp", &GamePlayManager::setSmoothDamp);
  r.bind("resetRigidBody", &GamePlayManager::resetRigidBody);
  r.bind("resetRigidBody2", &GamePlayManager::resetRigidBody2);
  r.bind("camDistance", &GamePlayManager::camDistance);
}

void GamePlayManager::loadPowerSystem() {
  // Hero -> (button, name/portrait index, power label index); hero 5 and any other use hero 1's button,
  // name and portrait with the fifth power label.
  size_t label = 0, power = 4;
  // Points at the member itself, so the switch can redirect it without copying a reference. Hero 3
  // gets fireFromAboveBtn, name and portrait 2 and power label 2; hero 5 keeps airThrowBtn with
  // name and portrait 0 and power label 4.
  Ref<GameObject>* button = &airThrowBtn;
  switch (GameConstants::activeCharacter) {
    case 1: label = 0; power = 0; break;
    case 2: label = 1; power = 1; button = &haduKinBtn; break;
    case 3: label = 2; power = 2; button = &fireFromAboveBtn; break;
    case 4: label = 3; power = 3; button = &electroKinBtn; break;
    default: break;
  }
  // Things are switched on here but not off. A second call for another hero would leave the first
  // hero's button and labels showing.
  if (*button) (*button)->setActive(true);
  activate(heroNames, label);
  activate(heroImages, label);
  activate(powersInHero, power);
}

// First half of the power. The button stays locked during the wind-up so that another press can't
// start an overlapping shot; ResetHadukin unlocks it.
void GamePlayManager::showHadukin() {
  setInteractable(haduKinBtn, false);
  if (Animator* a = animatorOf(player)) a->setBool("hadu", true);
  invoke("ResetHadukin", kPowerWindUp);
}

void GamePlayManager::showHadukin2() {
  setInteractable(fireFromAboveBtn, false);
  if (Animator* a = animatorOf(player)) a->setBool("hadu2", true);
  invoke("ResetHadukin2", kPowerWindUp);
}

void GamePlayManager::showHadukin3() {
  setInteractable(electroKinBtn, false);
  if (Animator* a = animatorOf(player)) a->setBool("hadu3", true);
  invoke("ResetHadukin3", kPowerWindUp);
}

namespace {
// Second half of the three projectile powers. The flag name and button must be the ones the
// matching show method used, or the animation stays on and the button stays locked.
void firePower(GamePlayManager& g, const TemplateRef& projectile, const char* animBool,
               const Ref<GameObject>& button) {
  // Without a launch point or a template no projectile appears, but the lines after this block
  // still run, so the hero leaves the power pose and can use the button again.
  if (g.haduKinPOS && !projectile.empty()) {
    const Transform& at = g.haduKinPOS->transform();
    if (GameObject* copy = Templates::spawn(projectile, at.position(), at.rotation()))
      g.gameObject().world().destroy(copy, kProjectileLifetime);
  }
  if (Animator* a = animatorOf(g.player)) a->setBool(animBool, false);
  setInteractable(button, true);
}
}  // namespace

// The three powers differ in template, flag and button but share haduKinPOS as their launch point.
void GamePlayManager::ResetHadukin() { firePower(*this, haduKinObj, "hadu", haduKinBtn); }
void GamePlayManager::ResetHadukin2() { firePower(*this, fireFromAboveObj, "hadu2", fireFromAboveBtn); }
void GamePlayManager::ResetHadukin3() { firePower(*this, electroKinObj, "hadu3", electroKinBtn); }

// False is ignored: it neither starts a power nor stops a wind-up already under way.
void GamePlayManager::hadukin(bool val) {
  if (val) showHadukin();
}

void GamePlayManager::toggleAirThrow(bool val) {
  if (Animator* a = animatorOf(player)) a->setBool("throw", val);
}

// Both directions must be called in pairs, since the camera's parent and its follow behaviour are
// put back only by the call with false.
void GamePlayManager::toggleSwing(bool val) {
  if (Animator* a = animatorOf(player)) a->setBool("swing", val);
  GameConstants::isSwinging = val;
  GrapplingHook* hook = player ? player->getComponent<GrapplingHook>() : nullptr;
  AudioSource* sound = hook ? hook->graplingSound.get() : nullptr;
  HeroFollowCamera* follow = followCamera(mainCam);
  if (val) {
    if (sound) sound->play();
    // The follow behaviour is turned off before the camera is attached to the player, so the two
    // don't both steer it. From then on it moves with the hero as his child.
    if (follow) follow->setEnabled(false);
    if (mainCam && player) mainCam->transform().setParent(&player->transform());
  } else {
    if (sound) sound->stop();
    if (follow) follow->setEnabled(true);
    // Detaching makes the camera a root object again, whatever parent it had before the swing.
    if (mainCam) mainCam->transform().setParent(nullptr);
  }
}

void GamePlayManager::toggleResetGrapling(bool val) { GameConstants::resetGrapling = val; }

// A missing main camera or follow behaviour makes this a no-op. LevelManager calls it with 0
// shortly after a story level loads.
void GamePlayManager::setSmoothDamp(int val) {
  if (HeroFollowCamera* follow = followCamera(mainCam)) follow->setStateSmoothDamp(static_cast<float>(val));
}

// Holds the body in Interpolate for kInterpolationHold and then lets resetRigidBody2 set
// Extrapolate. The body ends in Extrapolate whatever mode it had before the call.
void GamePlayManager::resetRigidBody() {
  if (player)
    if (auto* body = player->getComponent<Rigidbody>()) body->interpolation = RigidbodyInterpolation::Interpolate;
  invoke("resetRigidBody2", kInterpolationHold);
}

void GamePlayManager::resetRigidBody2() {
  if (player)
    if (auto* body = player->getComponent<Rigidbody>()) body->interpolation = RigidbodyInterpolation::Extrapolate;
}

void GamePlayManager::camDistance() {
  if (HeroFollowCamera* follow = followCamera(mainCam)) {
    follow->setCamDistance();
    // Assigned after setCamDistance so that 2.5 is the value that stands, whatever that call
    // leaves in myDistance.
    follow->myDistance = kCamDistance;
  }
}

}  // namespace sky
