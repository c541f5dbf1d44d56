// Gives a character a random clothing colour (blue, red, green or yellow) each time it is enabled, so
// that crowds of look-alike figures differ.
#pragma once

#include "platform/scene.h"

namespace sky {

class SkinnedMeshRenderer;

class ChangeColor : public Behaviour {
  SKY_TYPE(ChangeColor, Behaviour)

  Ref<SkinnedMeshRenderer> mat;  // the figure whose clothes are coloured; found on enable

  // Picks a new colour.
  void randomColor();
  // The colour of a pick 0..3, as a material reference.
  static const char* colorOf(int pick);

  void onEnable() override;
};

}  // namespace sky
