// Puts the gameplay's on-screen controls where the player moved them in the settings' layout editor:
// each control's offset and size under its layout name, and the floating stick.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class ControlLayout : public Behaviour {
  SKY_TYPE(ControlLayout, Behaviour)

  std::vector<Ref<GameObject>> controls;
  std::vector<std::string> layoutNames;  // per control; empty or missing: the control's own name

  void start() override;
};

}  // namespace sky
