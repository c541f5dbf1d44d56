/*
 * Sets up a play when the scene loads, for story levels or free mode. awake settles which mode,
 * level and hero apply and notes whether the last play ended in death; start then acts on those
 * values through GameConstants. Story mode switches on one level object, places the hero and shows
 * the objective, while free mode places the first mission givers and puts the hero at the start
 * point or the hospital. spawnGiver is shared with GamePlayManager::showNextMission, which
 * continues the giver count begun here.
 */
#include "gameplay/LevelManager.h"

#include "gameplay/GamePlayManager.h"
#include "missions/DialogScript.h"
#include "platform/kits/character/health_controller.h"
#include "state/GameConstants.h"

namespace sky {

// The bound names tie the scene's stored values and the delayed setCamDistance call to these
// members, so a renamed member needs its string and its users changed too.
void LevelManager::reflect(Reflector<LevelManager>& r) {
  r.field("testMode", &LevelManager::testMode);
  r.field("gpm", &LevelManager::gpm);
  r.field("levels", &LevelManager::levels);
  r.field("startingPoints", &LevelManager::startingPoints);
  r.field("taxiPassengers", &LevelManager::taxiPassengers);
  r.field("policePassengers", &LevelManager::policePassengers);
  r.field("ambulancePassengers", &LevelManager::ambulancePassengers);
  r.field("busPassengers", &LevelManager::busPassengers);
  r.field("garbage", &LevelManager::garbage);
  r.field("taxiPassengerSP", &LevelManager::taxiPassengerSP);
  r.field("taxiPassengerDest", &LevelManager::taxiPassengerDest);
  r.field("ambulanceDest", &LevelManager::ambulanceDest);
  r.field("freeModeStart", &LevelManager::freeModeStart);
  r.field("missionStartPoints", &LevelManager::missionStartPoints);
  r.field("missionDestinations", &LevelManager::missionDestinations);
  r.field("mode", &LevelManager::mode);
  r.field("level", &LevelManager::level);
  r.field("character", &LevelManager::character);
  r.field("power", &LevelManager::power);
  r.bind("loadLevel", &LevelManager::loadLevel);
  r.bind("loadMissions", &LevelManager::loadMissions);
  r.bind("setCamDistance", &LevelManager::setCamDistance);
}
SKY_REGISTER(LevelManager)

const char* LevelManager::objectiveText(int level) {
  // Entry 0 belongs to level 1. The array is sized by kLevelCount, so raising that constant
  // without adding a text leaves a null pointer at the end, while an extra text fails to compile.
  static const char* const texts[kLevelCount] = {
      "Destroy Two Ice Monster Disturbing the Public!",
      "Rescue and Drop Injured Civilian to Hospital From Fire Site!",
      "Stop Three Orc Monsters on Shanti Building Roof",
      "Three Punks are disturbing the Public, Stop them!",
      "Rescue and Drop Injured Civilian to Hospital From Accident Site!",
      "Stop Four Ice Monster Disturbing the Public Outside the City Limits!",
      "Defeat Five Orc Monsters Near Old Castle!",
      "Defeat Five Gangsters Causing Havoc in Andiville!",
      "Rescue Civilian from Fire in Farm and Drop Him to Hospital!",
      "Defeat Two Alien Robots causing Destruction near Shanti Building!",
      "Defeat Four Alien Robots causing Destruction in Army Base!",
      "Defeat Three Robot Gorillas Near City Center!",
      "Defeat Five Robot Gorillas causing havoc in Farm Area!",
  };
  // Level 13 reads texts[12]; 0 or a number past kLevelCount gives an empty string instead of
  // reading outside the array.
  return level >= 1 && level <= kLevelCount ? texts[level - 1] : "";
}

void LevelManager::awake() {
  // In test mode the values set in the scene replace the ones carried over from the menus. It has
  // to happen in awake, because start already branches on activeMode.
  if (testMode) {
    GameConstants::activeMode = mode;
    GameConstants::activeLevel = level;
    GameConstants::activeCharacter = character;
    GameConstants::activePower = power;
  }
  // Every awake runs before any start, so this is the value the previous play left, whatever order the
  // scene's behaviours start in (the controller clears it in its own start).
  wasDead_ = GameConstants::isDead;
}

void LevelManager::start() {
  // Falls back to a search when the scene has not wired the controller. The result may still be
  // null, hence the checks further down.
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
  if (GameConstants::activeMode == 1) {
    loadMissions();
    // After a game over the free mode starts at the hospital, else at its start point; a point placed
    // in the city stands clear of walls first.
    const Ref<GameObject>& at = wasDead_ ? ambulanceDest : freeModeStart;
    if (at && gpm && gpm->player) {
      // The message goes out before the position is read, because settling may move the point.
      at->sendMessage("settle", {}, this);
      // After a death the hospital gives just the position and the hero keeps his rotation; the
      // normal start point sets both.
      if (wasDead_) gpm->player->transform().setPosition(at->transform().position());
      else gpm->player->transform().setPositionAndRotation(at->transform().position(), at->transform().rotation());
    }
    // Free mode stops here, so the minimap, arrow and health steps below apply to story levels
    // alone.
    return;
  }
  loadLevel();
  if (gpm) {
    if (gpm->minimap) gpm->minimap->setActive(false);
    if (gpm->arrow) gpm->arrow->setActive(true);
    if (gpm->player)
      if (auto* health = gpm->player->getComponent<HealthController>()) {
        // The maximum is set before the reset, so that the refill works from the new limit.
        health->setMaxHealth(kHeroMaxHealth);
        health->resetHealth();  // a new play starts at full health
      }
  }
}

void LevelManager::loadLevel() {
  // Scheduled ahead of the range check, so the camera setting is applied even when the level
  // number is not valid.
  invoke("setCamDistance", 1);
  const int n = GameConstants::activeLevel;
  // activeLevel can be out of range here: nextLevel raises it to kLevelCount + 1 after the last
  // level. Nothing is then activated or moved.
  if (n < 1 || n > kLevelCount) return;
  const size_t i = static_cast<size_t>(n - 1);
  // Level 4 uses slot 3 in both lists. The lists are checked separately, so a level without a
  // start point still appears and the hero stays where he is.
  if (i < levels.size() && levels[i]) levels[i]->setActive(true);
  if (i < startingPoints.size() && startingPoints[i] && gpm && gpm->player) {
    startingPoints[i]->sendMessage("settle", {}, this);  // a start point placed in the city stands clear of walls
    const Transform& at = startingPoints[i]->transform();
    gpm->player->transform().setPositionAndRotation(at.position(), at.rotation());
  }
  if (gpm && gpm->dialogScript) gpm->dialogScript->showMission(objectiveText(n));
}

void LevelManager::loadMissions() {
  if (!missionStartPoints || !missionDestinations) {
    Log::warning("free mode: the level loader has no mission start points or givers");
    return;
  }
  const int starts = static_cast<int>(missionStartPoints->transform().childCount());
  const int givers = static_cast<int>(missionDestinations->transform().childCount());
  // The loop below uses giver indices 0 to kGiversAtStart - 1, so at least that many must exist.
  // One start point is enough, since start points can be reused.
  if (starts == 0 || givers < kGiversAtStart) {
    Log::warningf("free mode needs {} mission givers and a start point; the scene has {} and {}", kGiversAtStart,
                  givers, starts);
    return;
  }
  for (int i = 0; i < kGiversAtStart; ++i) {
    // Drawn independently for each giver, so two givers can land on the same start point.
    const int r = Random::range(0, starts);
    spawnGiver(i, r);
    // Ends at the last index used, so showNextMission, which adds 1 first, goes on with the next
    // giver. If kGiversAtStart were 3, this would end at 2 and the next one would be giver 3.
    GameConstants::missionCount = i;
  }
}

// Places a copy of one giver at one start point and leaves the original as the pattern for later
// copies. Returns null when either parent is missing, an index is out of range or the copy fails.
GameObject* LevelManager::spawnGiver(int giver, int at) {
  if (!missionDestinations || !missionStartPoints) return nullptr;
  Transform& givers = missionDestinations->transform();
  Transform& starts = missionStartPoints->transform();
  // Both indices are checked while still signed; after the casts below a negative one would pass
  // for a very large number.
  if (giver < 0 || giver >= static_cast<int>(givers.childCount()) || at < 0 ||
      at >= static_cast<int>(starts.childCount())) {
    Log::warningf("mission giver {} at start point {} does not exist", giver, at);
    return nullptr;
  }
  const GameObject& original = givers.child(static_cast<size_t>(giver))->gameObject();
  const Transform* place = starts.child(static_cast<size_t>(at));
  GameObject* copy = Templates::spawnCopy(original, place->position(), place->rotation());
  // Activated explicitly, so that an original kept inactive in the scene still yields a visible
  // giver.
  if (copy) copy->setActive(true);
  return copy;
}

// Runs through invoke a delay of 1 after loadLevel, and does nothing if no controller was found.
void LevelManager::setCamDistance() {
  if (gpm) gpm->setSmoothDamp(0);
}

}  // namespace sky
