/*
 * Binds the panel's texts and images to one helicopter at a time. attach looks up the weapon
 * controller, alarm and damage manager of the helicopter and subscribes to them; their callbacks
 * then push weapon, warning and health changes into the panel. update polls what raises no event:
 * ammunition, reload and engine value. detach hands the subscription ids back, so it has to run
 * before another attach and when the display is destroyed.
 */
#include "platform/kits/helicopter/flight_display.h"

#include "platform/kits/helicopter/helicopter.h"
#include "platform/kits/helicopter/weapons.h"
#include "platform/ui.h"

#include <fmt/format.h>

namespace sky {

namespace {
// Skips an unset reference, so a panel may leave out some of its parts.
void show(const Ref<GameObject>& o, bool on) {
  if (o) o->setActive(on);
}
// Maps a kind to its place in weaponIcons; a new kind needs both a case here and an entry there.
int iconIndex(WeaponType t) {
  switch (t) {
    case WeaponType::WeaponMinigun: return 0;
    case WeaponType::WeaponMiniRocket: return 1;
    case WeaponType::WeaponMortar: return 2;
    case WeaponType::WeaponRocket: return 3;
    case WeaponType::WeaponBomb: return 4;
    case WeaponType::Standard: break;
  }
  return 5;
}
}  // namespace

void FlightDisplay::start() {
  // An attach made before start wins over the scene's helicopter.
  if (helicopter && !heli_) attach(*helicopter);
  else if (!heli_) show(panel, false);
}

void FlightDisplay::attach(GameObject& heli) {
  // Without this the former helicopter would go on driving the panel.
  if (heli_) detach();
  heli_ = &heli;
  show(panel, true);
  show(rocketAlarm, false);
  show(radarAlarm, false);
  hideInfo();
  // The callbacks capture a Ref and test it at each call instead of relying on a bare this
  // pointer.
  Ref<FlightDisplay> self(this);
  weapons_ = heli.getComponentInChildren<WeaponController>(true);
  alarm_ = heli.getComponentInChildren<WeaponAlarm>(true);
  damage_ = heli.getComponentInChildren<DamageManager>(true);
  if (!weapons_) Log::warningf("FlightDisplay: {} has no weapon controller", heli.name());
  if (!alarm_) Log::warningf("FlightDisplay: {} has no weapon alarm", heli.name());
  if (!damage_) Log::warningf("FlightDisplay: {} has no damage manager", heli.name());
  if (WeaponController* w = weapons_.get())
    weaponSub_ = w->OnChangeCurrentWeapon([self] { if (self) self->showWeapon(); });
  if (WeaponAlarm* a = alarm_.get()) {
    radarSub_ = a->onRadarWarning([self](bool on) { if (self) show(self->radarAlarm, on); });
    rocketSub_ = a->onRocketWarning([self](bool on) { if (self) show(self->rocketAlarm, on); });
  }
  if (DamageManager* d = damage_.get()) {
    healthSub_ = d->onHitPointsChanged([self](float f) { if (self) self->showHealth(f); });
    showHealth(1);
    if (Text* t = healthText.get()) t->setText(std::to_string(d->hitPoints));
  }
  // The change event fires only on a switch, so the first weapon is drawn here.
  showWeapon();
}

void FlightDisplay::detach() {
  // Ids go back to the component that issued them, so this comes before the references are
  // cleared.
  if (WeaponController* w = weapons_.get()) w->unsubscribe(weaponSub_);
  if (WeaponAlarm* a = alarm_.get()) a->unsubscribe(radarSub_), a->unsubscribe(rocketSub_);
  if (DamageManager* d = damage_.get()) d->unsubscribe(healthSub_);
  weapons_ = nullptr;
  alarm_ = nullptr;
  damage_ = nullptr;
  heli_ = nullptr;
  show(panel, false);
  show(rocketAlarm, false);
  show(radarAlarm, false);
}

// DamageManager stores the new hit points before it calls its listeners, so the number read here
// matches the fraction.
void FlightDisplay::showHealth(float fraction) {
  if (Image* i = healthFill.get()) i->setFillAmount(fraction);
  if (DamageManager* d = damage_.get())
    if (Text* t = healthText.get()) t->setText(std::to_string(d->hitPoints));
}

// With no current weapon the last icon and text stay.
void FlightDisplay::showWeapon() {
  Launcher* l = weapons_ ? weapons_->GetCurrentWeapon() : nullptr;
  if (!l) return;
  int i = iconIndex(l->weaponType);
  // A scene may supply a shorter icon list; an index past its end keeps the old icon.
  if (Image* img = weaponIcon.get(); img && i < int(weaponIcons.size())) img->icon = weaponIcons[size_t(i)];
  if (Text* t = ammoText.get()) t->setText(fmt::format("{0}/{1}", l->ammo, l->maxAmmo));
}

void FlightDisplay::showInfo() {
  show(infoPanel, true);
  show(engineView, false);
}

void FlightDisplay::hideInfo() {
  show(infoPanel, false);
  show(engineView, true);
}

// Needs no redraw: the switch raises the change event, which calls showWeapon.
void FlightDisplay::nextWeapon() {
  if (WeaponController* w = weapons_.get()) w->SwitchWeaponUp();
}

void FlightDisplay::update() {
  if (!heli_) return;
  Launcher* l = weapons_ ? weapons_->GetCurrentWeapon() : nullptr;
  // Progress counts down from 1 to 0, so it is inverted to make the bar fill: 0.25 left shows as
  // 0.75.
  if (Image* r = reloadFill.get(); r && l) r->setFillAmount(1 - l->reloadingProgress());
  // Shots and finished reloads raise no event, hence the refresh each frame.
  if (Text* t = ammoText.get(); t && l) t->setText(fmt::format("{0}/{1}", l->ammo, l->maxAmmo));
  // An engine value of 0.756 reads "76%".
  if (Text* e = engineText.get())
    if (auto* c = heli_->getComponent<HelicopterPlayerController>())
      e->setText(fmt::format("{:.0f}%", c->engineValue() * 100));
}

void FlightDisplay::onDestroy() {
  if (heli_) detach();
}

void FlightDisplay::reflect(Reflector<FlightDisplay>& r) {
  r.field("helicopter", &FlightDisplay::helicopter);
  r.field("panel", &FlightDisplay::panel);
  r.field("healthText", &FlightDisplay::healthText);
  r.field("healthFill", &FlightDisplay::healthFill);
  r.field("weaponIcon", &FlightDisplay::weaponIcon);
  r.field("weaponIcons", &FlightDisplay::weaponIcons);
  r.field("ammoText", &FlightDisplay::ammoText);
  r.field("reloadFill", &FlightDisplay::reloadFill);
  r.field("rocketAlarm", &FlightDisplay::rocketAlarm);
  r.field("radarAlarm", &FlightDisplay::radarAlarm);
  r.field("infoPanel", &FlightDisplay::infoPanel);
  r.field("engineView", &FlightDisplay::engineView);
  r.field("engineText", &FlightDisplay::engineText);
  r.bind("showInfo", &FlightDisplay::showInfo);
  r.bind("hideInfo", &FlightDisplay::hideInfo);
  r.bind("nextWeapon", &FlightDisplay::nextWeapon);
}
SKY_REGISTER(FlightDisplay)

}  // namespace sky
