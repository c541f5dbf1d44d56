// The hero and costume shop, on the main menu and as the gameplay scene's in-game store: five heroes,
// hero 1 free, heroes 2 to 5 bought once ("car1" to "car4"); choosing one sets
// GameConstants::activeCharacter and dresses the preview.
#pragma once

#include "menus/ShopPanel.h"

namespace sky {

class CharacterSelection : public ShopPanel {
  SKY_TYPE(CharacterSelection, ShopPanel)

  std::vector<Ref<GameObject>> heroNames;  // name plate per hero, entry i = hero i + 1
  int currentCharacter = 0;                // hero on show, 0 until the first selection
  Ref<Text> costumeTxt;
  Ref<Text> playerCurrency;
  Ref<GameObject> mmPlayerMat;               // the main menu's preview; the skinned mesh is on it
  std::vector<std::string> playerMaterials;  // costume per hero, entry i = hero i + 1

  static const std::vector<ShopItem>& heroes();
  const std::vector<ShopItem>& items() const override { return heroes(); }

  void selectHero(int selected);
  void nextCar();
  void prevCar();
  void unlockCharacter();
  void selectCostume();
  void selectGPCostume();
  void backToMMPanel2();
  void backToMMPanel();
  void toLevelSelection();
  void toMainMenu();
  void setActiveMaterial();

  void start() override;
  void update() override;

 protected:
  int& current() override { return currentCharacter; }
  Text* nameLabel() const override;
  const char* notEnoughCoinsText() const override { return "You Dont have Enough Coins to Buy this Hero!"; }
  bool hideLockWhenRefused() const override { return true; }
  void choose() override;
};

}  // namespace sky
