/*
 * Runs several kinds of level and city points from one component, choosing the behaviour by
 * comparing the object's own tag in each collision or trigger handler. Contacts start the effect
 * at once, and delayed steps go through invoke() with names bound in reflect(), so a renamed
 * method needs both places changed. The fields explosion and hitCount change meaning with the tag.
 * Shop doors only open a question here; showCostumeShop() and showPowerShop() then swap the game's
 * canvas and camera for the store's.
 */
#include "missions/ObjectivePosition.h"

#include "gameplay/GamePlayManager.h"
#include "missions/DialogScript.h"
#include "platform/kits/character/health_controller.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "weapons/MyLookAt.h"

namespace sky {

void ObjectivePosition::reflect(Reflector<ObjectivePosition>& r) {
  r.field("explosion", &ObjectivePosition::explosion);
  r.field("gpm", &ObjectivePosition::gpm);
  r.field("dialogTxt", &ObjectivePosition::dialogTxt);
  r.field("hitCount", &ObjectivePosition::hitCount);
  r.field("oneTimeCheck", &ObjectivePosition::oneTimeCheck);
  r.bind("destroyCar", &ObjectivePosition::destroyCar);
  r.bind("showDialog", &ObjectivePosition::showDialog);
  r.bind("showDialog2", &ObjectivePosition::showDialog2);
  r.bind("showCostumeShop", &ObjectivePosition::showCostumeShop);
  r.bind("showPowerShop", &ObjectivePosition::showPowerShop);
  r.bind("showHealth", &ObjectivePosition::showHealth);
}
SKY_REGISTER(ObjectivePosition)

namespace {

// An unset reference is skipped, so a point may leave its optional objects empty.
void setActive(const Ref<GameObject>& o, bool active) {
  if (GameObject* g = o.get()) g->setActive(active);
}

}  // namespace

void ObjectivePosition::start() {
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
  const GameObject& self = gameObject();
  // Leaves before the arrow is touched but after gpm is found, because openShop() needs gpm for
  // the two doors.
  if (self.compareTag("health") || self.compareTag("shirt") || self.compareTag("power")) return;
  // A target: the arrow shows the point that started last.
  if (!gpm || !gpm->arrow) return;
  if (auto* look = gpm->arrow->getComponent<MyLookAt>()) look->target = &gameObject();
  gpm->arrow->setActive(true);
}

void ObjectivePosition::onCollisionEnter(const Collision& collision) {
  GameObject* other = collision.gameObject.get();
  if (!other) return;
  if (gameObject().compareTag("Vehicle")) {
    if (other->compareTag("Player")) carHit();
    // In level 7 a crash into another vehicle counts as a hit too; in other levels the player's
    // contact alone counts.
    if (GameConstants::activeLevel == 7 && other->compareTag("Vehicle")) carHit();
  }
  if (gameObject().compareTag("Particle")) Log::info("particleHitted: " + other->name());
}

// Counts one hit. From 0, hits one to five raise hitCount to 5; the sixth finds 5, shows the blast
// and starts the count over. The car stays in the scene for kCarSeconds more, so the blast can be
// seen.
void ObjectivePosition::carHit() {
  if (hitCount == kHitsBeforeBlast) {
    setActive(explosion, true);
    hitCount = 0;
    invoke("destroyCar", kCarSeconds);
    GameConstants::carDestructionCount += 1;
  } else {
    hitCount += 1;
  }
}

// Deactivates the car rather than destroying it, so references to it stay valid.
void ObjectivePosition::destroyCar() { gameObject().setActive(false); }

void ObjectivePosition::onTriggerEnter(Collider& collider) {
  GameObject& other = collider.gameObject();
  GameObject& self = gameObject();
  const bool hero = other.compareTag("Player");
  // Sets the count to a fixed 2 instead of adding to it, so driving through the point twice does
  // not raise it further.
  if (self.compareTag("ways") && (other.compareTag("Vehicle") || hero)) GameConstants::enemyDeadCount = 2;
  if (self.compareTag("next") && hero && !oneTimeCheck) {
    // The object lives on for kPickUpSeconds, and the hero may enter again in that time; the flag
    // keeps the pick-up from running twice.
    oneTimeCheck = true;
    setActive(explosion, true);
    if (gpm) {
      // Pick-up and hospital points of one rescue must carry the same hitCount: this call passes
      // true for that civilian and the hospital point passes false.
      gpm->toggleInjuredCivilian(hitCount, true);
      if (gpm->dialogScript) gpm->dialogScript->showMission("Now Drop Civilian to Hospital!");
    }
    World::current().destroy(&self, kPickUpSeconds);
  }
  if (self.compareTag("end") && hero && !oneTimeCheck) {
    // Set before LevelComplete(), so that a second entry during kDropOffSeconds cannot complete
    // the level again.
    oneTimeCheck = true;
    if (gpm) {
      gpm->toggleInjuredCivilian(hitCount, false);
      gpm->LevelComplete();
    }
    World::current().destroy(&self, kDropOffSeconds);
  }
  if (self.compareTag("health") && hero) {
    // The health of the hero's character controller: the collider may sit on a child of his body.
    if (auto* health = other.getComponentInParent<HealthController>()) {
      // At full health the pick-up is not used up and stays where it is.
      if (health->getCurrentHealth() < health->getMaxHealth()) {
        health->setCurrentHealth(health->getMaxHealth());
        // showHealth() has to run while this object is inactive, since it is the call that makes
        // it active again.
        invoke("showHealth", kHealthBackSeconds);
        self.setActive(false);
      }
    }
  }
  // While a mission is running, the shop doors ask nothing.
  if (self.compareTag("shirt") && hero && !GameConstants::isMissionStarted) showDialog();
  if (self.compareTag("power") && hero && !GameConstants::isMissionStarted) showDialog2();
}

void ObjectivePosition::onTriggerExit(Collider& collider) {
  const GameObject& self = gameObject();
  // Not tied to isMissionStarted, so a question still open when a mission begins is closed as the
  // hero leaves.
  if ((self.compareTag("shirt") || self.compareTag("power")) && collider.gameObject().compareTag("Player"))
    setActive(explosion, false);
}

void ObjectivePosition::showHealth() { gameObject().setActive(true); }

void ObjectivePosition::showDialog() {
  if (dialogTxt) dialogTxt->setText("Do You Want to Enter Hero Costume Shop?");
  setActive(explosion, true);
}

void ObjectivePosition::showDialog2() {
  if (dialogTxt) dialogTxt->setText("Do You Want to Enter Hero Power Shop?");
  setActive(explosion, true);
}

void ObjectivePosition::showCostumeShop() { openShop(1); }
void ObjectivePosition::showPowerShop() { openShop(2); }

// Entry 0 of storeCanvas is shown for both shops, and page adds the shop's own canvas: 1 for
// costumes, 2 for powers. Each index is checked against the size first, so a list of two entries
// asked for page 2 shows entry 0 alone.
void ObjectivePosition::openShop(size_t page) {
  if (gpm) {
    setActive(gpm->mainCanvas, false);
    if (gpm->storeCanvas.size() > 0) setActive(gpm->storeCanvas[0], true);
    if (gpm->storeCanvas.size() > page) setActive(gpm->storeCanvas[page], true);
    setActive(gpm->mainCam, false);
    setActive(gpm->storeCam, true);
  }
  // Closes the door's question, even when there is no gpm to open a shop with.
  setActive(explosion, false);
}

}  // namespace sky
