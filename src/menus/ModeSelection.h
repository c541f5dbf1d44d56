// The scene "ModeSelection": the story mode goes on to the level list, the free mode straight into the
// city. Holds the screen in landscape and shows the banner.
#pragma once

#include "platform/scene.h"

namespace sky {

class AudioSource;

class ModeSelection : public Behaviour {
  SKY_TYPE(ModeSelection, Behaviour)

  Ref<AudioSource> btnSound;
  Ref<GameObject> loading;

  void toLevelSelection();  // story mode
  void toGamePlay();        // free mode
  void toVehicleSelection();
  void toModeSelection();
  void toMainMenu();

  void start() override;

 private:
  void leaveTo(const char* scene);
};

}  // namespace sky
