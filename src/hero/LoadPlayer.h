// Dresses the one hero body as the hero the player chose (GameConstants::activeCharacter): either by
// putting the chosen hero's skin into one material slot, or by showing the chosen hero's variant of a
// body part (helmet, hood, crest, mask).
//
// Skins are material references ("hero2Suit", "#3fa0ff"). On an object with a SkinnedMeshRenderer they go
// into its material list; on a figure built by the figure rig the list is the rig's colour slots in the
// order of kFigureSlots, and the chosen skin's colour goes to every part of that slot.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class LoadPlayer : public Behaviour {
  SKY_TYPE(LoadPlayer, Behaviour)

  std::string firstSkin, secondSkin, thirdSkin, fourthSkin, fifthSkin;
  int MaterialLayerNumber = 0;
  Ref<GameObject> firstObj, secondObj, thirdSObj, fourthObj;
  bool isMaterial = true;

  // Material slots of a figure-rig body, by index.
  static const std::vector<std::string>& kFigureSlots();

  // Puts the chosen hero's skin into slot MaterialLayerNumber; "def mat" for an unknown hero.
  void loadMaterial();
  // Shows the chosen hero's body-part variant; "def obj" for an unknown hero.
  void loadObject();

  // The material list of this object now (renderer materials, or the rig's slot colours as "#rrggbb").
  std::vector<std::string> materials() const;

  void start() override;

 private:
  void setMaterials(const std::vector<std::string>& list);
};

}  // namespace sky
