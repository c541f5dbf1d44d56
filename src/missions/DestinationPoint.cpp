/*
 * Maps a pair of tags, its own and that of whatever enters, to an outcome: game over, a woken
 * robot or a coin payment. The guarded cases share oneTimeCheck with spiderDamage, so the first to
 * fire disarms the rest. Scene events come in through the bound methods instead, and a creature's
 * death runs from spiderDamage through die to destroyEnemy.
 */
#include "missions/DestinationPoint.h"

#include "enemies/RobotController.h"
#include "gameplay/GamePlayManager.h"
#include "platform/audio.h"
#include "platform/kits/waypoint/waypoint_mover.h"
#include "platform/physics.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

void DestinationPoint::reflect(Reflector<DestinationPoint>& r) {
  r.field("gpm", &DestinationPoint::gpm);
  r.field("nextDestination", &DestinationPoint::nextDestination);
  r.field("objHide", &DestinationPoint::objHide);
  r.field("oneTimeCheck", &DestinationPoint::oneTimeCheck);
  r.field("completeTimeCheck", &DestinationPoint::completeTimeCheck);
  r.bind("spiderDamage", &DestinationPoint::spiderDamage);
  r.bind("die", &DestinationPoint::die);
  r.bind("destroyEnemy", &DestinationPoint::destroyEnemy);
  r.bind("Complete", &DestinationPoint::Complete);
  r.bind("Fail", &DestinationPoint::Fail);
  r.bind("startFade", &DestinationPoint::startFade);
  r.bind("lastScene", &DestinationPoint::lastScene);
  r.bind("level3DumpTruck", &DestinationPoint::level3DumpTruck);
}
SKY_REGISTER(DestinationPoint)

namespace {

void playSound(const Ref<GameObject>& o) {
  if (GameObject* g = o.get())
    if (auto* source = g->getComponent<AudioSource>()) source->play();
}

}  // namespace

void DestinationPoint::start() {
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
}

void DestinationPoint::onTriggerEnter(Collider& collider) {
  const GameObject& other = collider.gameObject();
  const GameObject& self = gameObject();
  // Both tags must match: the first is this object's, the second the visitor's.
  auto is = [&](const char* own, const char* theirs) { return self.compareTag(own) && other.compareTag(theirs); };
  auto fail = [&] {
    if (gpm) gpm->GameOver();
    oneTimeCheck = true;
  };
  // Each case is tested on its own, in this order; the guarded ones see what an earlier one set.
  if (is("Grass", "cargo") && !oneTimeCheck) fail();
  if (is("Water", "Player") && !oneTimeCheck) fail();
  if (is("Heli", "sno") && !oneTimeCheck) fail();
  if (is("Enemy2", "Player") && !oneTimeCheck) oneTimeCheck = true;
  if (is("target", "Player") && !oneTimeCheck) {
    wakeRobot();
    oneTimeCheck = true;
  }
  if (is("Enemy", "Player") && !oneTimeCheck) {
    wakeRobot();
    oneTimeCheck = true;
  }
  // This case does not use oneTimeCheck; pickUpCoins switches the object off instead.
  if (is("cash", "Player")) pickUpCoins();
}

void DestinationPoint::wakeRobot() {
  // The trigger may sit on a child of the robot, hence the search through the parents.
  auto* robot = gameObject().getComponentInParent<RobotController>();
  if (!robot) return;
  robot->playerDetected = true;
  robot->changeAnimatorBool("playerDetected", true);
}

void DestinationPoint::pickUpCoins() {
  // The upper bound of the integer range is exclusive, so the + 1 makes 77 a possible payment.
  const int amount = Random::range(kCoinsMin, kCoinsMax + 1);
  SettingsStore::addInt(GameConstants::currency, amount);
  SettingsStore::save();
  playSound(nextDestination);
  if (gpm)
    if (AudioSource* cash = gpm->cashSound.get()) cash->play();
  // The coin disappears at once, while its removal waits for kCoinSeconds.
  gameObject().setActive(false);
  World::current().destroy(&gameObject(), kCoinSeconds);
}

void DestinationPoint::spiderDamage() {
  Slider* health = nextDestination ? nextDestination->getComponent<Slider>() : nullptr;
  if (!health) return;
  health->setValue(health->value - kSpiderHit);
  // A slider at 15 drops to 5 and that already kills; one at 16 stops at 6 and needs another hit.
  // Further hits after death must not reach die again, since each call adds to enemyDeadCount.
  if (health->value <= kSpiderDeadAt && !oneTimeCheck) {
    die();
    oneTimeCheck = true;
  }
}

void DestinationPoint::die() {
  playSound(objHide);
  // The mover is stopped before the body is handed to physics; otherwise both would move it.
  if (auto* mover = gameObject().getComponent<WaypointMover>()) {
    mover->stop();
    mover->setEnabled(false);
  }
  if (auto* body = gameObject().getComponent<Rigidbody>()) body->isKinematic = false;
  GameConstants::enemyDeadCount += 1;
  invoke("destroyEnemy", kSpiderSeconds);
}

// The two delays add up: die waits 3 s before calling this, and the destruction waits 3 s more, so
// the body stays for about 6 s.
void DestinationPoint::destroyEnemy() { World::current().destroy(&gameObject(), kSpiderSeconds); }

void DestinationPoint::Complete() {
  Log::info("DP Complete");
  // Kept apart from oneTimeCheck, so a trigger that has already fired does not block completion.
  if (completeTimeCheck) return;
  completeTimeCheck = true;
  if (gpm) {
    if (GameObject* canvas = gpm->playerCanvas.get()) canvas->setActive(true);
    gpm->LevelComplete();
  }
}

void DestinationPoint::Fail() {
  if (gpm) gpm->GameOver();
}

}  // namespace sky
