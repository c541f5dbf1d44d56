// GamePlayManager: the wanted stars. The level comes from the death counters through a fixed table; the
// cooling zones clear it.
#include "gameplay/GamePlayManager.h"

#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

namespace {

struct StarLevel {
  int civilians;  // civilianDeadCount at least this ...
  int police;     // ... or policeDeadCount at least this
  int policeCars;
  int swatCars;
  const char* log;
};

// Tested from the top; the first row that holds wins. The star count is policeCars + swatCars.
constexpr StarLevel kStarLevels[] = {
    {20, 15, 3, 2, "5 star"}, {15, 10, 3, 1, "4 star"}, {8, 5, 2, 1, "3 star"},
    {5, 3, 2, 0, "2 star"},   {2, 1, 1, 0, "1 star"},
};

constexpr float kCoolingFillPerSecond = 0.1f;  // a full ring takes 10 s of continuous stay

// The police spawner on the main camera restarts its count of placed cars on this message.
void resetSpawnerCounts(const Ref<GameObject>& mainCam, const Component* sender) {
  if (mainCam) mainCam->sendMessage("resetAICounts", {}, sender);
}

}  // namespace

void GamePlayManager::reflectStars(Reflector<GamePlayManager>& r) {
  r.bind("handleStars", &GamePlayManager::handleStars);
  r.bind("set5Stars", &GamePlayManager::set5Stars);
  r.bind("coolDown", &GamePlayManager::coolDown);
}

void GamePlayManager::handleStars() {
  const StarLevel* level = nullptr;
  for (const StarLevel& s : kStarLevels)
    if (GameConstants::civilianDeadCount >= s.civilians || GameConstants::policeDeadCount >= s.police) {
      level = &s;
      break;
    }
  if (!level) return;
  Log::info(level->log);
  resetSpawnerCounts(mainCam, this);
  GameConstants::policeCarMax = level->policeCars;
  GameConstants::swatCarMax = level->swatCars;
  GameConstants::starCount = level->policeCars + level->swatCars;
  // Icons 4 down to 1 first, icon 0 last; icon 0 is always shown.
  for (int i = 4; i >= 1; --i)
    if (static_cast<size_t>(i) < stars.size() && stars[i]) stars[i]->setActive(i < GameConstants::starCount);
  if (!stars.empty() && stars[0]) stars[0]->setActive(true);
  isSet = true;
}

void GamePlayManager::set5Stars() {
  GameConstants::civilianDeadCount = 21;
  GameConstants::policeDeadCount = 15;
  isSet = false;
  handleStars();
}

void GamePlayManager::coolDown() {
  resetSpawnerCounts(mainCam, this);
  GameConstants::policeCarMax = 0;
  GameConstants::swatCarMax = 0;
  GameConstants::starCount = 0;
  if (policeParentObj)
    for (Transform* child : policeParentObj->transform().children())
      gameObject().world().destroy(&child->gameObject());
  for (const Ref<GameObject>& s : stars)
    if (s) s->setActive(false);
}

bool GamePlayManager::coolingStep() {
  Image* fill = coolingLoadingBar.get();
  if (coolingProgressBar) coolingProgressBar->setActive(true);
  if (fill) fill->setFillAmount(fill->fillAmount + kCoolingFillPerSecond * Time::fixedDeltaTime());
  if (!fill || fill->fillAmount < 1) return false;
  if (coolingProgressBar) coolingProgressBar->setActive(false);
  fill->setFillAmount(0);
  coolDown();
  return true;
}

}  // namespace sky
