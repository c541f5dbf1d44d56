// The helicopter's flight display: its hit points (number and bar), the selected weapon's icon and
// ammunition, the reload bar, the rocket and radar alarms, an engine-force view behind an info button
// pair, and a next-weapon button. Attach it to a helicopter to show it; detach to hide it.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class DamageManager;
class Image;
class Text;
class WeaponAlarm;
class WeaponController;

class FlightDisplay : public Behaviour {
  SKY_TYPE(FlightDisplay, Behaviour)

  // Scene data.
  Ref<GameObject> helicopter;  // attached at start when set
  Ref<GameObject> panel;
  Ref<Text> healthText;
  Ref<Image> healthFill;
  Ref<Image> weaponIcon;
  // Icons by weapon kind: 0 minigun, 1 mini rocket, 2 mortar, 3 rocket, 4 bomb, 5 standard.
  std::vector<std::string> weaponIcons = {"gun", "missile", "circle", "missile", "disc", "crosshair"};
  Ref<Text> ammoText;
  Ref<Image> reloadFill;
  Ref<GameObject> rocketAlarm;
  Ref<GameObject> radarAlarm;
  Ref<GameObject> infoPanel;
  Ref<GameObject> engineView;
  Ref<Text> engineText;

  // Shows the panel for `heli` and follows its weapons, warnings and hit points (a warning in the log
  // for each part it lacks).
  void attach(GameObject& heli);
  void detach();
  bool attached() const { return bool(heli_); }
  // Bound to the info button pair and the next-weapon button.
  void showInfo();
  void hideInfo();
  void nextWeapon();
  // Refreshes the weapon icon and ammunition (after a switch; every frame for the ammunition).
  void showWeapon();

  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void showHealth(float fraction);
  Ref<GameObject> heli_;
  Ref<WeaponController> weapons_;
  Ref<WeaponAlarm> alarm_;
  Ref<DamageManager> damage_;
  int weaponSub_ = 0, radarSub_ = 0, rocketSub_ = 0, healthSub_ = 0;
};

}  // namespace sky
