/*
 * Binds two argument-free calls by name, each setting the active state of the panel's own object.
 */
#include "menus/MenuPanel.h"

namespace sky {

void MenuPanel::reflect(Reflector<MenuPanel>& r) {
  r.bind("show", &MenuPanel::show);
  r.bind("hide", &MenuPanel::hide);
}
SKY_REGISTER(MenuPanel)

void MenuPanel::show() { gameObject().setActive(true); }
void MenuPanel::hide() { gameObject().setActive(false); }

}  // namespace sky
