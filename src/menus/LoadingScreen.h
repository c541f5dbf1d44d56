// The loading panel of the menus: while it is shown a bar fills over the wait before the scene change
// (the menus change scenes after a fixed delay) and, once the change has begun, with the load's own
// progress. Shown and hidden by the menu behaviours.
#pragma once

#include "platform/scene.h"

namespace sky {

class Image;
class Text;

class LoadingScreen : public Behaviour {
  SKY_TYPE(LoadingScreen, Behaviour)

  Ref<Image> bar;         // filled horizontally to the progress
  Ref<Text> label;        // "Loading 40%"
  float expectedSeconds = 2.5f;  // the wait this panel covers before the scene change

  // The share of the wait that has passed, [0, 0.9]: the rest belongs to the load itself.
  float progress() const;

  void onEnable() override;
  void update() override;

 private:
  float shownAt_ = 0;
};

}  // namespace sky
