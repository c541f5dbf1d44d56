// First version of the hero's power buttons and swing controls; the hero work replaces this file.
#include "gameplay/GamePlayManager.h"

#include "platform/animation.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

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

namespace {
void show(const std::vector<Ref<GameObject>>& list, size_t i) {
  if (i < list.size() && list[i]) list[i]->setActive(true);
}
void setAnimatorBool(const Ref<GameObject>& hero, const char* name, bool value) {
  if (!hero) return;
  if (auto* a = hero->getComponent<Animator>()) a->setBool(name, value);
}
void setInteractable(const Ref<GameObject>& button, bool on) {
  if (!button) return;
  if (auto* b = button->getComponent<Button>()) b->interactable = on;
}
}  // namespace

void GamePlayManager::loadPowerSystem() {
  const int hero = GameConstants::activeCharacter;
  Ref<GameObject> button = hero == 2 ? haduKinBtn : hero == 3 ? fireFromAboveBtn : hero == 4 ? electroKinBtn : airThrowBtn;
  if (button) button->setActive(true);
  const size_t look = hero >= 1 && hero <= 4 ? static_cast<size_t>(hero - 1) : 0;
  const size_t label = hero >= 1 && hero <= 4 ? static_cast<size_t>(hero - 1) : 4;
  show(heroNames, look);
  show(heroImages, look);
  show(powersInHero, label);
}

void GamePlayManager::hadukin(bool val) {
  if (val) showHadukin();
}

void GamePlayManager::showHadukin() {
  setInteractable(haduKinBtn, false);
  setAnimatorBool(player, "hadu", true);
  invoke("ResetHadukin", 0.9f);
}
void GamePlayManager::showHadukin2() {
  setInteractable(fireFromAboveBtn, false);
  setAnimatorBool(player, "hadu2", true);
  invoke("ResetHadukin2", 0.9f);
}
void GamePlayManager::showHadukin3() {
  setInteractable(electroKinBtn, false);
  setAnimatorBool(player, "hadu3", true);
  invoke("ResetHadukin3", 0.9f);
}

namespace {
void firePower(GamePlayManager& g, const TemplateRef& projectile, const char* animBool, const Ref<GameObject>& button) {
  if (g.haduKinPOS && !projectile.empty()) {
    const Transform& at = g.haduKinPOS->transform();
    if (GameObject* copy = Templates::spawn(projectile, at.position(), at.rotation())) World::current().destroy(copy, 15);
  }
  setAnimatorBool(g.player, animBool, false);
  setInteractable(button, true);
}
}  // namespace

void GamePlayManager::ResetHadukin() { firePower(*this, haduKinObj, "hadu", haduKinBtn); }
void GamePlayManager::ResetHadukin2() { firePower(*this, fireFromAboveObj, "hadu2", fireFromAboveBtn); }
void GamePlayManager::ResetHadukin3() { firePower(*this, electroKinObj, "hadu3", electroKinBtn); }

void GamePlayManager::toggleAirThrow(bool val) { setAnimatorBool(player, "throw", val); }

void GamePlayManager::toggleSwing(bool val) {
  setAnimatorBool(player, "swing", val);
  GameConstants::isSwinging = val;
  if (!mainCam) return;
  if (val && player) mainCam->transform().setParent(&player->transform());
  else mainCam->transform().setParent(nullptr);
}

void GamePlayManager::toggleResetGrapling(bool val) { GameConstants::resetGrapling = val; }

void GamePlayManager::setSmoothDamp(int /*val*/) {}
void GamePlayManager::resetRigidBody() { invoke("resetRigidBody2", 1); }
void GamePlayManager::resetRigidBody2() {}
void GamePlayManager::camDistance() {}

}  // namespace sky
