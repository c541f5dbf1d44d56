// The main menu's attract mode: when nobody has touched a control for `idleSeconds`, the menu asks for a
// demo (menus/AttractDemo.h): the next story level of `demoLevels`, played by the player bot with the
// hero of the same place in `demoHeroes`. Each demo plays the next level of the list.
#pragma once

#include "platform/scene.h"

#include <cstdint>
#include <vector>

namespace sky {

class AttractMode : public Behaviour {
  SKY_TYPE(AttractMode, Behaviour)

  float idleSeconds = 30;
  std::vector<int> demoLevels{1};
  std::vector<int> demoHeroes{1};

  void start() override;
  void update() override;

  // Which demo of the list comes next (it goes on across visits of the menu).
  static int nextDemo();

 private:
  uint64_t inputSeen_ = 0;
  float idleSince_ = 0;
  bool asked_ = false;
};

}  // namespace sky
