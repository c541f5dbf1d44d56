// The first screen ("MainMenu"): writes the first-run defaults of the progression keys, dresses the hero
// preview in the chosen costume, keeps the coin balance on screen, leads to the mode, level and vehicle
// selections, opens the store links and asks before leaving the app. The shop, daily reward, privacy and
// settings panels of the same scene have behaviours of their own.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class AudioSource;
class Text;

class MainMenu : public Behaviour {
  SKY_TYPE(MainMenu, Behaviour)

  Ref<AudioSource> btnSound;
  Ref<GameObject> exitPanel;
  Ref<GameObject> loading;
  Ref<Text> playerCurrency;
  Ref<GameObject> player;                    // hero preview; its skinned mesh is among its children
  std::vector<std::string> playerMaterials;  // costume per hero, index = hero number - 1

  void toModeSelection();
  void toVehicleSelection();
  void toLevelSelection();
  void RateUs();
  void MoreApps();
  void toggleExitScreen(bool val);
  void YesExit();
  void NoResumePlay();
  // Targets of the delayed calls.
  void ad();
  void mode();
  void vehicle();
  // Puts the chosen hero's costume into material slot 0 of the preview.
  void setActiveMaterial();

  void start() override;
  void update() override;

 private:
  void click();
};

}  // namespace sky
