/*
 * Shows one hero at a time and carries the player's pick into GameConstants::activeCharacter.
 * Browsing only changes currentCharacter; the two costume buttons go through choose(), which makes
 * that hero the active one. The main menu button then dresses the preview figure, while the
 * in-game one returns to the game and closes the store. Stepping, buying and the lock display come
 * from ShopPanel, which reads the hero table through items().
 */
#include "menus/CharacterSelection.h"

#include "menus/HeroCostume.h"

#include "platform/audio.h"
#include "platform/render_components.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "services/AdHandler.h"
#include "state/GameConstants.h"

namespace sky {

void CharacterSelection::reflect(Reflector<CharacterSelection>& r) {
  r.field("heroNames", &CharacterSelection::heroNames);
  r.field("currentCharacter", &CharacterSelection::currentCharacter);
  r.field("costumeTxt", &CharacterSelection::costumeTxt);
  r.field("playerCurrency", &CharacterSelection::playerCurrency);
  r.field("mmPlayerMat", &CharacterSelection::mmPlayerMat);
  r.field("playerMaterials", &CharacterSelection::playerMaterials);
  r.bind("selectHero", &CharacterSelection::selectHero);
  r.bind("nextCar", &CharacterSelection::nextCar);
  r.bind("prevCar", &CharacterSelection::prevCar);
  r.bind("unlockCharacter", &CharacterSelection::unlockCharacter);
  r.bind("selectCostume", &CharacterSelection::selectCostume);
  r.bind("selectGPCostume", &CharacterSelection::selectGPCostume);
  r.bind("backToMMPanel2", &CharacterSelection::backToMMPanel2);
  r.bind("backToMMPanel", &CharacterSelection::backToMMPanel);
  r.bind("toLevelSelection", &CharacterSelection::toLevelSelection);
  r.bind("toMainMenu", &CharacterSelection::toMainMenu);
  r.bind("setActiveMaterial", &CharacterSelection::setActiveMaterial);
}
SKY_REGISTER(CharacterSelection)

const std::vector<ShopItem>& CharacterSelection::heroes() {
  // Entry i is hero i + 1. Each price is held twice, as a number and as text, so both must change
  // together. Hero 1 costs nothing and has no store key.
  static const std::vector<ShopItem> list{
      {nullptr, 0, "", "Wind Master", ""},
      {"car1", 2500, "2,500", "Frost Man", "Congratulations You Have Unlocked The Winter Lord !"},
      {"car2", 5000, "5,000", "Flame Suit", "Congratulations You Have Unlocked the Fire Star Phoenix Hero!"},
      {"car3", 10000, "10,000", "Black Bolt", "Congratulations You Have Unlocked the Thunder Storm Hero!"},
      {"car4", 15000, "15,000", "Yellow Ripper", "Congratulations You Have Unlocked the Yellow Ripper Costume!"},
  };
  return list;
}

void CharacterSelection::start() {
  selectHero(GameConstants::activeCharacter);
  AdHandler::showBanner();
}

void CharacterSelection::update() {
  // The balance follows every change, also while the game's clock stands still behind the store.
  if (playerCurrency) playerCurrency->setText(std::to_string(SettingsStore::getInt(GameConstants::currency, 0)));
}

// Hides every name plate and figure before showing the selected pair, so the previous hero never
// stays visible. A number outside the lists leaves them all hidden but is still stored as the
// current hero.
void CharacterSelection::selectHero(int selected) {
  applyLockState(selected);
  for (size_t i = 0; i < heroNames.size(); ++i) {
    showPanel(heroNames[i], false);
    if (i < characters.size()) showPanel(characters[i], false);
  }
  // Hero 3 gives index 2. For 0 the cast wraps to a huge value, which is why both lines below also
  // test selected >= 1.
  const size_t index = static_cast<size_t>(selected - 1);
  if (selected >= 1 && index < heroNames.size()) showPanel(heroNames[index], true);
  if (selected >= 1 && index < characters.size()) showPanel(characters[index], true);
  currentCharacter = selected;
}

void CharacterSelection::nextCar() { step(1); }
void CharacterSelection::prevCar() { step(-1); }
void CharacterSelection::unlockCharacter() { unlockCurrent(); }

Text* CharacterSelection::nameLabel() const { return costumeTxt.get(); }

void CharacterSelection::choose() { GameConstants::activeCharacter = currentCharacter; }

// choose() has to run before setActiveMaterial(), which reads the active hero rather than the one
// on show. The shop's own object is switched off last, once the menu panel is visible.
void CharacterSelection::selectCostume() {
  choose();
  showPanel(mmPanel, true);
  setActiveMaterial();
  gameObject().setActive(false);
}

// The preview is not dressed here, unlike in selectCostume().
void CharacterSelection::selectGPCostume() {
  choose();
  returnToPanel();
  closeStore();
}

void CharacterSelection::backToMMPanel2() { returnToPanel(); }

void CharacterSelection::backToMMPanel() {
  returnToPanel();
  closeStore();
}

void CharacterSelection::toLevelSelection() { loadLevelSelection(); }

void CharacterSelection::toMainMenu() {
  click();
  SceneManager::load("MainMenu");
}

// A preview object without a skinned mesh is harmless: the helper returns at once on a null mesh.
void CharacterSelection::setActiveMaterial() {
  if (!mmPlayerMat) return;
  applyActiveHeroCostume(mmPlayerMat->getComponent<SkinnedMeshRenderer>(), playerMaterials);
}

}  // namespace sky
