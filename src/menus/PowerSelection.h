// The power shop, on the main menu and as the gameplay scene's in-game store: five powers, power 1 free,
// powers 2 to 4 bought once ("power1" to "power3"), power 5 sharing "car4" with hero 5; choosing one sets
// GameConstants::activePower.
#pragma once

#include "menus/ShopPanel.h"

namespace sky {

class PowerSelection : public ShopPanel {
  SKY_TYPE(PowerSelection, ShopPanel)

  int currentPowers = 0;  // power on show, 0 until the first step
  Ref<Text> powerTxt;

  static const std::vector<ShopItem>& powers();
  const std::vector<ShopItem>& items() const override { return powers(); }

  void nextCar();
  void prevCar();
  void unlockCharacter();
  void selectCostume();
  void selectGPCostume();
  void backToMMPanel();
  void backToMMPanel2();
  void toLevelSelection();
  void toMainMenu();

  void start() override;

 protected:
  int& current() override { return currentPowers; }
  Text* nameLabel() const override;
  const char* notEnoughCoinsText() const override { return "You Dont have Enough Coins to Buy this Super Power!"; }
  bool hideLockWhenRefused() const override { return false; }
  void choose() override;
};

}  // namespace sky
