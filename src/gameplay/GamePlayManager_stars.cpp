// First version of the wanted stars, from the controller's own fields; the hero work replaces this file.
#include "gameplay/GamePlayManager.h"

#include "state/GameConstants.h"

namespace sky {

void GamePlayManager::reflectStars(Reflector<GamePlayManager>& r) {
  r.bind("handleStars", &GamePlayManager::handleStars);
  r.bind("set5Stars", &GamePlayManager::set5Stars);
  r.bind("coolDown", &GamePlayManager::coolDown);
}

namespace {
struct StarRow {
  int stars, civilians, police, policeCars, swatCars;
};
// Tested from the top; the first row that holds wins.
const StarRow kRows[] = {{5, 20, 15, 3, 2}, {4, 15, 10, 3, 1}, {3, 8, 5, 2, 1}, {2, 5, 3, 2, 0}, {1, 2, 1, 1, 0}};
}  // namespace

void GamePlayManager::handleStars() {
  const StarRow* row = nullptr;
  for (const StarRow& r : kRows)
    if (GameConstants::civilianDeadCount >= r.civilians || GameConstants::policeDeadCount >= r.police) {
      row = &r;
      break;
    }
  if (!row) return;
  Log::info(std::to_string(row->stars) + " star");
  if (mainCam) mainCam->sendMessage("resetAICounts");  // the police spawner may place cars again
  GameConstants::policeCarMax = row->policeCars;
  GameConstants::swatCarMax = row->swatCars;
  GameConstants::starCount = row->policeCars + row->swatCars;
  for (int i = 4; i >= 0; --i)
    if (static_cast<size_t>(i) < stars.size() && stars[static_cast<size_t>(i)])
      stars[static_cast<size_t>(i)]->setActive(i < row->stars);
  isSet = true;
}

void GamePlayManager::set5Stars() {
  GameConstants::civilianDeadCount = 21;
  GameConstants::policeDeadCount = 15;
  isSet = false;
  handleStars();
}

void GamePlayManager::coolDown() {
  if (mainCam) mainCam->sendMessage("resetAICounts");
  GameConstants::policeCarMax = 0;
  GameConstants::swatCarMax = 0;
  GameConstants::starCount = 0;
  if (policeParentObj) {
    auto children = policeParentObj->transform().children();
    for (Transform* c : children) World::current().destroy(&c->gameObject());
  }
  for (auto& s : stars)
    if (s) s->setActive(false);
}

}  // namespace sky
