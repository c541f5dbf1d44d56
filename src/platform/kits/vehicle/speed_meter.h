// The vehicle display: a panel with the driven vehicle's speed in km/h.
//
// Contract: every frame `panel` is shown while the hero's VehicleEntry (`entry`) is seated in a vehicle and
// shouldShow() agrees (the game overrides it to hide the meter for some vehicles), and `text` reads the
// speed as a whole number of km/h ("54 km/h").
#pragma once

#include "platform/scene.h"

namespace sky {

class Text;
class VehicleEntry;

class SpeedMeter : public Behaviour {
  SKY_TYPE(SpeedMeter, Behaviour)

  Ref<VehicleEntry> entry;
  Ref<GameObject> panel;
  Ref<Text> text;

  bool shown() const { return shown_; }
  // The display text for a speed in m/s.
  static std::string format(float metresPerSecond);

  void update() override;

 protected:
  virtual bool shouldShow() const { return true; }

 private:
  bool shown_ = false;
};

}  // namespace sky
