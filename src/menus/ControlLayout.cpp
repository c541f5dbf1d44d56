/*
 * Applies the player's saved layout on top of the positions and sizes the scene gives its
 * controls. Offsets are added and sizes multiplied, so start() must run once per loaded scene or
 * the changes would add up.
 */
#include "menus/ControlLayout.h"

#include "platform/ui.h"
#include "state/PlayerSettings.h"

namespace sky {

using PS = PlayerSettings;

void ControlLayout::reflect(Reflector<ControlLayout>& r) {
  r.field("controls", &ControlLayout::controls);
  r.field("layoutNames", &ControlLayout::layoutNames);
}
SKY_REGISTER(ControlLayout)

void ControlLayout::start() {
  const bool floating = PS::get(PS::floatingStick) == 1;
  for (size_t i = 0; i < controls.size(); ++i) {
    GameObject* c = controls[i].get();
    if (!c) continue;
    // This name is part of the settings keys, so renaming a control without a layout name loses
    // its saved place.
    const std::string name = i < layoutNames.size() && !layoutNames[i].empty() ? layoutNames[i] : c->name();
    if (auto* r = c->getComponent<UIRect>()) {
      const int32_t lim = PS::kLayoutOffsetLimit;
      r->position += Vec2(static_cast<float>(PS::get({PS::layoutKey(name, "x"), 0, -lim, lim})),
                          static_cast<float>(PS::get({PS::layoutKey(name, "y"), 0, -lim, lim})));
      // The size is a percentage: 150 makes the control one and a half times as large.
      r->size *= static_cast<float>(PS::get({PS::layoutKey(name, "size"), PS::layoutSize.def, PS::layoutSize.min,
                                             PS::layoutSize.max})) / 100.0f;
    }
    // Only the stick that drives the "Horizontal" axis follows the floating setting; other
    // joysticks keep theirs.
    if (auto* j = c->getComponent<Joystick>(); j && j->horizontalAxis == "Horizontal") j->floating = floating;
  }
}

}  // namespace sky
