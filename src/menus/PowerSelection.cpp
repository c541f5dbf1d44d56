/*
 * Supplies the shared shop carousel with the list of powers, the label and the counter it works
 * on. The base class steps, locks and sells entries through items(), current() and nameLabel(),
 * while the methods here are thin button targets. A pick only becomes the active power when
 * choose() runs, so leaving through the back buttons or to the main menu keeps the earlier choice.
 */
#include "menus/PowerSelection.h"

#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

void PowerSelection::reflect(Reflector<PowerSelection>& r) {
  r.field("currentPowers", &PowerSelection::currentPowers);
  r.field("powerTxt", &PowerSelection::powerTxt);
  r.bind("nextCar", &PowerSelection::nextCar);
  r.bind("prevCar", &PowerSelection::prevCar);
  r.bind("unlockCharacter", &PowerSelection::unlockCharacter);
  r.bind("selectCostume", &PowerSelection::selectCostume);
  r.bind("selectGPCostume", &PowerSelection::selectGPCostume);
  r.bind("backToMMPanel", &PowerSelection::backToMMPanel);
  r.bind("backToMMPanel2", &PowerSelection::backToMMPanel2);
  r.bind("toLevelSelection", &PowerSelection::toLevelSelection);
  r.bind("toMainMenu", &PowerSelection::toMainMenu);
}
SKY_REGISTER(PowerSelection)

const std::vector<ShopItem>& PowerSelection::powers() {
  // The position in the list is the power number minus one, so reordering entries would detach
  // them from their display objects and from activePower.
  static const std::vector<ShopItem> list{
      {nullptr, 0, "", "Air Power", ""},
      {"power1", 5000, "5000", "Snow Power", "Congratulations You Have Unlocked the Ice Super Power!"},
      {"power2", 10000, "10000", "Fire Power", "Congratulations You Have Unlocked the Flame Super Power!"},
      {"power3", 15000, "15000", "Electric Power", "Congratulations You Have Unlocked the Electric Super Power!"},
      {"car4", 20000, "20000", "Red Power", "Congratulations You Have Unlocked the Red Super Power!"},
  };
  return list;
}

// Steps from 0 to 1, so the panel opens on the first power with its lock state already applied.
void PowerSelection::start() { nextCar(); }

void PowerSelection::nextCar() { step(1); }
void PowerSelection::prevCar() { step(-1); }
void PowerSelection::unlockCharacter() { unlockCurrent(); }

Text* PowerSelection::nameLabel() const { return powerTxt.get(); }

void PowerSelection::choose() { GameConstants::activePower = currentPowers; }

void PowerSelection::selectCostume() {
  choose();
  returnToPanel();
}

void PowerSelection::selectGPCostume() {
  choose();
  returnToPanel();
  closeStore();
}

void PowerSelection::backToMMPanel() {
  returnToPanel();
  closeStore();
}

void PowerSelection::backToMMPanel2() { returnToPanel(); }

void PowerSelection::toLevelSelection() { loadLevelSelection(); }

void PowerSelection::toMainMenu() {
  click();
  SceneManager::load("MainMenu");
}

}  // namespace sky
