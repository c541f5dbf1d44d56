// The gameplay controller's fields, scene start, per-frame loop, pause, rate prompt and scene changes.
#include "gameplay/GamePlayManager.h"

#include "gameplay/LevelManager.h"
#include "missions/DialogScript.h"
#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "services/AdHandler.h"
#include "services/Analytics.h"
#include "services/IconAd.h"
#include "state/GameConstants.h"
#include "state/Timer.h"

namespace sky {

// Registers the scene references and designer values under their names, then the operations that
// can be called by name, and lets each concern's own function add the rest.
void GamePlayManager::reflect(Reflector<GamePlayManager>& r) {
  r.field("player", &GamePlayManager::player);
  r.field("tank", &GamePlayManager::tank);
  r.field("heli", &GamePlayManager::heli);
  r.field("mainCam", &GamePlayManager::mainCam);
  r.field("tankCam", &GamePlayManager::tankCam);
  r.field("heliCam", &GamePlayManager::heliCam);
  r.field("storeCam", &GamePlayManager::storeCam);
  r.field("playerCanvas", &GamePlayManager::playerCanvas);
  r.field("tankCanvas", &GamePlayManager::tankCanvas);
  r.field("heliCanvas", &GamePlayManager::heliCanvas);
  r.field("arrow", &GamePlayManager::arrow);
  r.field("minimap", &GamePlayManager::minimap);
  r.field("pausePanel", &GamePlayManager::pausePanel);
  r.field("levelFailPanel", &GamePlayManager::levelFailPanel);
  r.field("levelCompletePanel", &GamePlayManager::levelCompletePanel);
  r.field("confirmPanel", &GamePlayManager::confirmPanel);
  r.field("rateUsPanel", &GamePlayManager::rateUsPanel);
  r.field("nextBtn", &GamePlayManager::nextBtn);
  r.field("skipBtn", &GamePlayManager::skipBtn);
  r.field("injuredCivilian", &GamePlayManager::injuredCivilian);
  r.field("taxiPassenger", &GamePlayManager::taxiPassenger);
  r.field("crosshair", &GamePlayManager::crosshair);
  r.field("swingBtn", &GamePlayManager::swingBtn);
  r.field("jumpBtn", &GamePlayManager::jumpBtn);
  r.field("airThrowBtn", &GamePlayManager::airThrowBtn);
  r.field("fireFromAboveObj", &GamePlayManager::fireFromAboveObj);
  r.field("fireFromAboveBtn", &GamePlayManager::fireFromAboveBtn);
  r.field("haduKinObj", &GamePlayManager::haduKinObj);
  r.field("haduKinPOS", &GamePlayManager::haduKinPOS);
  r.field("haduKinBtn", &GamePlayManager::haduKinBtn);
  r.field("electroKinObj", &GamePlayManager::electroKinObj);
  r.field("electroKinBtn", &GamePlayManager::electroKinBtn);
  r.field("storeCanvas", &GamePlayManager::storeCanvas);
  r.field("mainCanvas", &GamePlayManager::mainCanvas);
  r.field("lm", &GamePlayManager::lm);
  r.field("dialogScript", &GamePlayManager::dialogScript);
  r.field("rewardText", &GamePlayManager::rewardText);
  r.field("completionRewardTxt", &GamePlayManager::completionRewardTxt);
  r.field("playerCurrency", &GamePlayManager::playerCurrency);
  r.field("policeParentObj", &GamePlayManager::policeParentObj);
  r.field("stars", &GamePlayManager::stars);
  r.field("cashSound", &GamePlayManager::cashSound);
  r.field("coolingProgressBar", &GamePlayManager::coolingProgressBar);
  r.field("coolingLoadingBar", &GamePlayManager::coolingLoadingBar);
  r.field("LCMMBtn", &GamePlayManager::LCMMBtn);
  r.field("LCRestartBtn", &GamePlayManager::LCRestartBtn);
  r.field("objectiveTxt", &GamePlayManager::objectiveTxt);
  r.field("jobTxt", &GamePlayManager::jobTxt);
  r.field("jobTime", &GamePlayManager::jobTime);
  r.field("oneTimeCheck", &GamePlayManager::oneTimeCheck);
  r.field("adCheck", &GamePlayManager::adCheck);
  r.field("nativeAd", &GamePlayManager::nativeAd);
  r.field("iconAd", &GamePlayManager::iconAd);
  r.field("isSet", &GamePlayManager::isSet);
  r.field("heroNames", &GamePlayManager::heroNames);
  r.field("heroImages", &GamePlayManager::heroImages);
  r.field("powersInHero", &GamePlayManager::powersInHero);
  r.field("tmpRand", &GamePlayManager::tmpRand);
  r.field("force", &GamePlayManager::force);
  r.field("failCam", &GamePlayManager::failCam);

  r.bind("completeContinue", &GamePlayManager::completeContinue);
  r.bind("restartGame", &GamePlayManager::restartGame);
  r.bind("toMainMenu", &GamePlayManager::toMainMenu);
  r.bind("gotoLevelSelection", &GamePlayManager::gotoLevelSelection);
  r.bind("pauseGame", &GamePlayManager::pauseGame);
  r.bind("resumeGame", &GamePlayManager::resumeGame);
  // resumeGame schedules this operation by the same string, so the two must change together.
  r.bind("testing1", &GamePlayManager::testing1);
  r.bind("toggleConfirmPanel", &GamePlayManager::toggleConfirmPanel);
  r.bind("toggleRatePanel", &GamePlayManager::toggleRatePanel);
  r.bind("RateUs", &GamePlayManager::RateUs);
  r.bind("hideStoreCanvas", &GamePlayManager::hideStoreCanvas);
  r.bind("logGameTime", &GamePlayManager::logGameTime);
  reflectCompletion(r);
  reflectPowers(r);
  reflectStars(r);
  reflectJobs(r);
  reflectVehicles(r);
}
SKY_REGISTER(GamePlayManager)

namespace {
// Accepts an unset reference, so a scene that lacks a panel or button still runs through every
// switch below.
void setActive(const Ref<GameObject>& o, bool active) {
  if (o) o->setActive(active);
}
}  // namespace

// Without an object tagged Music, or without an AudioSource on it, nothing is changed.
void GamePlayManager::awake() {
  // The music plays quietly under the action.
  if (GameObject* music = World::current().findWithTag("Music"))
    if (auto* source = music->getComponent<AudioSource>()) source->volume = 0.05f;
}

void GamePlayManager::start() {
  // The per-play state of GameConstants starts afresh with every play.
  GameConstants::isLevelComplete = false;
  // These values outlive the scene, so a reload would carry them over: a failure flag left true
  // would schedule GameOver in the first update, and an old enemy count could match the new
  // level's target.
  GameConstants::isLevelFail = false;
  GameConstants::enemyDeadCount = 0;
  GameConstants::carDestructionCount = 0;
  GameConstants::isHeli = false;
  GameConstants::isTank = false;
  GameConstants::isMissionStarted = false;
  GameConstants::hideSpeedMeter = false;
  GameConstants::isDead = false;
  GameConstants::isHadu = false;
  GameConstants::isStafing = false;
  GameConstants::resetGrapling = false;
  GameConstants::civilianDeadCount = 0;
  GameConstants::policeDeadCount = 0;
  GameConstants::policeCarMax = 0;
  GameConstants::swatCarMax = 0;
  GameConstants::starCount = 0;
  GameConstants::isStafing = true;

  // The last story level has no next one to offer.
  if (GameConstants::activeLevel == LevelManager::kLevelCount) setActive(nextBtn, false);
  loadPowerSystem();
  AdHandler::hideBanner();
  loadRewardedVideo();
  Analytics::LogLevelStart(GameConstants::activeLevel);
  Application::setTargetFrameRate(30);
}

// Runs the frame in a fixed order: the back key, the swing controls, the coin display, then the
// two endings. Failure and completion share oneTimeCheck, so whichever is seen first is scheduled
// and the other is ignored from then on.
void GamePlayManager::update() {
  // The back key (Escape, Android back) pauses a running play; on a panel it is the panel's own back
  // button. The controller's B is a play button here (its Start pauses).
  if (Input::getButtonUp("Back") && !Input::getKeyUp("Pad b") && Time::timeScale() != 0 && !adCheck &&
      !GameConstants::isLevelComplete &&
      !UI::cancelTarget(gameObject().world())) {
    UI::takeBack(gameObject().world());
    pauseGame();
  }
  swingAndJumpButtons();
  if (GameConstants::isSwinging) swingPush();
  // Read from the store on every frame, so coins earned or spent anywhere show up without a
  // notification; a store with no value yet shows 0.
  if (playerCurrency) playerCurrency->setText(std::to_string(SettingsStore::getInt(GameConstants::currency, 0)));

  // Tested before completion, so a hero who falls in the same frame as the last enemy fails the
  // level. The ending itself follows one second later.
  if (GameConstants::isLevelFail && !oneTimeCheck) {
    invoke("GameOver", 1);
    oneTimeCheck = true;
  }
  // A negative target marks a level that does not end by enemy count. A target of 0 would match at
  // once, because start sets the count to 0.
  const int target = completionTarget(GameConstants::activeLevel);
  if (target >= 0 && GameConstants::enemyDeadCount == target && !oneTimeCheck) {
    invoke("LevelComplete", 1);
    oneTimeCheck = true;
  }
}

// In the air the swing button replaces the jump button, and on the ground it is the reverse. While
// the hero is grounded but still swinging neither branch runs, so the buttons stay as they were
// and the swing button is not taken away mid-swing.
void GamePlayManager::swingAndJumpButtons() {
  if (!player) return;
  auto* animator = player->getComponent<Animator>();
  if (!animator) return;
  if (!animator->getBool("IsGrounded")) {
    setActive(swingBtn, true);
    setActive(jumpBtn, false);
  } else if (!GameConstants::isSwinging) {
    setActive(swingBtn, false);
    setActive(jumpBtn, true);
  }
}

void GamePlayManager::swingPush() {
  if (!player) return;
  auto* body = player->getComponent<Rigidbody>();
  if (!body) return;
  // Clearing the velocity first makes the push below replace the speed instead of adding to it.
  // With force 5 the hero is set to 5 m/s on each frame; without this step the frames would build
  // up 5, 10, 15 and so on. It also cancels gravity's pull and any spin gathered since the last
  // frame.
  body->setVelocity(Vec3(0));
  body->setAngularVelocity(Vec3(0));
  // VelocityChange ignores the body's mass, so force is directly a speed along the hero's forward
  // axis.
  body->addForce(player->transform().forward() * force, ForceMode::VelocityChange);
}

void GamePlayManager::onDestroy() {
  // The rewarded-video subscription belongs to this controller; its owner handle ends it too.
  if (rewardSubscription_) AdService::unsubscribe(rewardSubscription_);
  // Zero stands for no subscription, so a repeated call would not unsubscribe twice.
  rewardSubscription_ = 0;
}

void GamePlayManager::onApplicationQuit() {
  logGameTime();
  Analytics::LogEvent("GameExitted", "GamePlay", 1);
}

// ---- Pause -------------------------------------------------------------------------------------------

void GamePlayManager::onApplicationPause(bool paused) {
  // Not over a result panel or the store, where the clock already stands or nothing runs.
  if (!paused || GameConstants::isLevelComplete || adCheck || Time::timeScale() == 0) return;
  // The guard above has ruled out a stopped clock, so an existing pause is not entered a second
  // time.
  pauseGame();
}

// Raises the flag that holds AI animation, then stops the clock. The zero time scale also tells
// update and onApplicationPause that the play is already paused.
void GamePlayManager::pauseGame() {
  GameConstants::pauseCheck = true;
  Time::setTimeScale(0);
  setActive(pausePanel, true);
}

void GamePlayManager::resumeGame() {
  // AI animation stays held for a moment after the world moves again.
  invoke("testing1", 0.4f);
  Time::setTimeScale(1);
  setActive(pausePanel, false);
}

// The delayed half of resumeGame: lowers the flag that pauseGame raised, 0.4 s after the call was
// scheduled.
void GamePlayManager::testing1() { GameConstants::pauseCheck = false; }

// ---- Panels ------------------------------------------------------------------------------------------

void GamePlayManager::toggleConfirmPanel(bool val) {
  // The two panels swap, so one call leaves just one of them showing: true opens the confirmation,
  // false returns to the failure panel.
  setActive(levelFailPanel, !val);
  setActive(confirmPanel, val);
}

// Closing with false leaves the completion count alone; true may merely count and show nothing.
void GamePlayManager::toggleRatePanel(bool val) {
  if (!val) {
    setActive(rateUsPanel, false);
    return;
  }
  // Considered on every second completion in a run of the app.
  if (GameConstants::rateUsCount == 1) {
    // From a count of 0, the first call raises it to 1, the second lands here and sets it back to
    // 0, and the third counts again. A stored 1 suppresses the panel for good, but the count still
    // restarts.
    if (SettingsStore::getInt(GameConstants::rateUs, 0) != 1) setActive(rateUsPanel, true);
    GameConstants::rateUsCount = 0;
  } else {
    GameConstants::rateUsCount += 1;
  }
}

void GamePlayManager::RateUs() {
  Device::openURL(GameConstants::rateUsLink);
  // Opening the link counts as having rated, since the game does not learn what happens there.
  // Saving at once keeps the answer if the app is closed while the link is open.
  SettingsStore::setInt(GameConstants::rateUs, 1);
  SettingsStore::save();
  toggleRatePanel(false);
}

// ---- Scene changes -----------------------------------------------------------------------------------

void GamePlayManager::completeContinue() {
  // Modes other than 1 reload the scene to begin the next level. Mode 1 stays in the running scene
  // and just clears the result panel away.
  if (GameConstants::activeMode != 1) {
    SceneManager::load("GamePlay");  // nextLevel has already advanced the level
    return;
  }
  setActive(levelCompletePanel, false);
  AdHandler::hideBanner();
  // Play goes on: the result panel's adverts leave with it.
  setActive(nativeAd, false);
  setActive(iconAd, false);
}

void GamePlayManager::restartGame() {
  // The time scale is global and survives a scene load, so a restart from the pause panel would
  // otherwise begin with the clock at 0.
  Time::setTimeScale(1);
  // After level 4 is completed activeLevel already says 5, so it steps back to 4. A restart after
  // a failure or from the pause panel leaves the number as it is. The flag must be read before the
  // load, because start clears it.
  if (GameConstants::isLevelComplete) GameConstants::activeLevel -= 1;  // replay the completed level
  SceneManager::load("GamePlay");
}

void GamePlayManager::toMainMenu() {
  Time::setTimeScale(1);
  // Undoes the hideBanner call that start made for the play.
  AdHandler::showBanner();
  SceneManager::load("MainMenu");
}

void GamePlayManager::gotoLevelSelection() { SceneManager::load("LevelSelection"); }

void GamePlayManager::hideStoreCanvas() {
  // Covers the shop frame and both shops; a shorter list in the scene is accepted.
  for (size_t i = 0; i < 3 && i < storeCanvas.size(); ++i) setActive(storeCanvas[i], false);
  setActive(mainCanvas, true);
  setActive(mainCam, true);
  setActive(storeCam, false);
  // Run again as in start, so that the power controls follow what was chosen in the shop.
  loadPowerSystem();
  // The hero wears the newly chosen look: every appearance loader of the scene (one per colour slot).
  if (const TypeInfo* loader = TypeRegistry::find("LoadPlayer")) {
    // The loaders are gathered first and called afterwards, so whatever loadMaterial does to the
    // scene's components cannot disturb the walk over them.
    std::vector<Component*> loaders;
    for (Component* c : World::current().allComponents())
      if (c->type().isA(*loader) && c->isActiveAndEnabled()) loaders.push_back(c);
    // Called by name through the type registry, which spares this file the loader's header; if the
    // type is not registered, the whole step is skipped.
    for (Component* c : loaders) c->call("loadMaterial");
  }
}

// Offline, both advert areas stay as they are and the result panel appears without them.
void GamePlayManager::showResultAdverts() {
  if (!Device::isOnline()) {
    Log::info("Error. Check internet connection!");
    return;
  }
  // The areas are switched on before the icon's flag is raised, since an inactive object gets no
  // frame in which to act on it.
  setActive(nativeAd, true);
  setActive(iconAd, true);
  // The icon advert registers its area with the advert service on its next frame once its flag is up.
  if (iconAd)
    if (auto* icon = iconAd->getComponent<IconAd>()) icon->isBottomLeftIconAdLoaded = true;
}

}  // namespace sky
