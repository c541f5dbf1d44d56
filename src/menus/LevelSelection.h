// The scene "LevelSelection": the story levels, locked above the stored "unlockedLevels"; a playable level
// starts the gameplay scene 4 s after the loading panel (and, online, the native advert) appears.
#pragma once

#include "platform/scene.h"

#include <vector>

namespace sky {

class AudioSource;

class LevelSelection : public Behaviour {
  SKY_TYPE(LevelSelection, Behaviour)

  Ref<AudioSource> btnSound;
  Ref<GameObject> loading;
  std::vector<Ref<GameObject>> locks;  // entry i is the lock of level i + 1
  Ref<GameObject> selectionBtn;
  Ref<GameObject> lockedPanel;
  Ref<GameObject> nativeAd;

  void selectLevel(int num);
  // True when the level may be played; otherwise shows the locked panel and hides selectionBtn.
  bool checkIfLocked(int leveltoCheck);
  void toGamePlay();
  void toVehicleSelection();
  void toModeSelection();
  void toMainMenu();
  void gameplay();  // delayed-call target
  void closeLockedPanel();

  void start() override;

 private:
  void click();
};

}  // namespace sky
