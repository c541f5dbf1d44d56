// A panel of a menu that buttons open and close: show() and hide() on its own object, so scene data can
// switch between panels without code of its own.
#pragma once

#include "platform/scene.h"

namespace sky {

class MenuPanel : public Behaviour {
  SKY_TYPE(MenuPanel, Behaviour)

  void show();
  void hide();
};

}  // namespace sky
