// The icon advert of the gameplay scene's result panels: asks the advert service for an icon advert for
// the placement "LoadingScene2" and hands it the image area to draw into. The gameplay controller shows
// it (online only) by activating its object and raising isBottomLeftIconAdLoaded.
#pragma once

#include "platform/scene.h"

namespace sky {

class IconAd : public Behaviour {
  SKY_TYPE(IconAd, Behaviour)

  Ref<GameObject> iconArea;               // the image area in the bottom-left corner
  bool isBottomLeftIconAdLoaded = false;  // the show flag
  int bottomLeftMediatedIconAd = 0;       // the advert service's icon handle

  static constexpr const char* kPlacement = "LoadingScene2";

  void showIconAD(bool val);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;
};

}  // namespace sky
