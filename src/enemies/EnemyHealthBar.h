// The health bar over an enemy's head: it shows the Slider on its own object (the enemy's `healthBar`)
// as a flat bar in the world that always faces the camera, green when full and red when nearly empty,
// and disappears when it is empty. It rides `aboveHead` metres over the head of its enemy's figure, so that
// it stays over the head whatever the figure does.
#pragma once

#include "platform/scene.h"

namespace sky {

class EnemyHealthBar : public Behaviour {
  SKY_TYPE(EnemyHealthBar, Behaviour)

  float width = 0.9f;   // metres
  float height = 0.1f;
  float aboveHead = 0.45f;  // metres over the head's pivot
  Color full{0.2f, 0.85f, 0.25f, 1};
  Color empty{0.9f, 0.15f, 0.1f, 1};

  // How full the bar is drawn (0..1).
  float shownFraction() const { return shown_; }

  void awake() override;
  void lateUpdate() override;

 private:
  Ref<GameObject> back_, fill_, head_;
  float shown_ = -1;  // nothing drawn yet
};

}  // namespace sky
