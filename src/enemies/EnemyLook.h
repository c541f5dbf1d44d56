// The look of an enemy figure: builds the figure-rig body on its object from scene-data colours and a
// height when the enemy is made, and hangs its own decorations (horns, tusks, a mohawk, armour plates, a gun) on
// the head or the torso so that they move with the figure. Variants of one enemy differ only in these
// values.
#pragma once

#include "platform/scene.h"

#include <vector>

namespace sky {

class EnemyLook : public Behaviour {
  SKY_TYPE(EnemyLook, Behaviour)

  Color skin{0.93f, 0.76f, 0.62f};
  Color suit{0.3f, 0.3f, 0.35f};   // torso and arms
  Color trim{0.15f, 0.15f, 0.18f}; // belt, hands
  Color pants{0.2f, 0.2f, 0.25f};
  Color shoes{0.1f, 0.1f, 0.12f};
  Color eyes{0.05f, 0.05f, 0.08f};
  float height = 1.8f;  // metres from the soles to the top of the head
  // Decorations and props: children of the enemy placed relative to the head, the torso or the right
  // hand, moved onto them.
  std::vector<Ref<GameObject>> headParts;
  std::vector<Ref<GameObject>> torsoParts;
  std::vector<Ref<GameObject>> handParts;

  void awake() override;
};

}  // namespace sky
