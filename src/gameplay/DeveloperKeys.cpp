/*
 * Polls three configurable keys each frame: two change the shared state that GamePlayManager
 * checks in its own update, and the third calls its completion directly, without the one-second
 * delay of that check.
 */
#include "gameplay/DeveloperKeys.h"

#include "gameplay/GamePlayManager.h"
#include "platform/input.h"
#include "state/GameConstants.h"

namespace sky {

void DeveloperKeys::reflect(Reflector<DeveloperKeys>& r) {
  r.field("countEnemyKey", &DeveloperKeys::countEnemyKey);
  r.field("failKey", &DeveloperKeys::failKey);
  r.field("completeKey", &DeveloperKeys::completeKey);
}
SKY_REGISTER(DeveloperKeys)

void DeveloperKeys::update() {
  if (Time::timeScale() == 0) return;  // not while paused
  // An empty key name switches that key off, as for the other two.
  if (!countEnemyKey.empty() && Input::getKeyDown(countEnemyKey)) {
    GameConstants::enemyDeadCount += 1;
    Log::infof("developer: enemy counted ({})", GameConstants::enemyDeadCount);
  }
  if (!failKey.empty() && Input::getKeyDown(failKey)) {
    GameConstants::isLevelFail = true;
    Log::info("developer: the hero falls");
  }
  if (!completeKey.empty() && Input::getKeyDown(completeKey))
    if (auto* gpm = World::current().findObjectOfType<GamePlayManager>()) gpm->LevelComplete();
}

}  // namespace sky
