/*
 * Shows a driven vehicle's speed on a panel, switching the panel only when its state changes and
 * writing the text only while it is shown.
 */
#include "platform/kits/vehicle/speed_meter.h"

#include "platform/kits/vehicle/vehicle_entry.h"
#include "platform/ui.h"

#include <cmath>
#include <fmt/format.h>

namespace sky {

void SpeedMeter::reflect(Reflector<SpeedMeter>& r) {
  r.field("entry", &SpeedMeter::entry);
  r.field("panel", &SpeedMeter::panel);
  r.field("text", &SpeedMeter::text);
}
SKY_REGISTER(SpeedMeter)

std::string SpeedMeter::format(float v) {
  // The sign is dropped, so reversing at -15 m/s reads "54 km/h".
  return fmt::format("{} km/h", static_cast<int>(std::lround(std::abs(v) * 3.6f)));
}

void SpeedMeter::update() {
  VehicleEntry* e = entry.get();
  VehicleController* car = e ? e->car() : nullptr;
  shown_ = car && e->driving() && shouldShow();
  if (GameObject* p = panel.get())
    if (p->activeSelf() != shown_) p->setActive(shown_);
  if (shown_)
    if (Text* t = text.get()) t->setText(format(car->speed()));
}

}  // namespace sky
