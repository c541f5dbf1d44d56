/*
 * Creates an icon advert on awake, requests it on start and releases it on destroy, with one
 * integer handle linking the calls. Loading and showing are separate: the loaded callback only
 * logs, while update waits for the flag before it registers the area.
 */
#include "services/IconAd.h"

#include "platform/ads.h"

namespace sky {

void IconAd::reflect(Reflector<IconAd>& r) {
  r.field("iconArea", &IconAd::iconArea);
  r.field("isBottomLeftIconAdLoaded", &IconAd::isBottomLeftIconAdLoaded);
  r.bind("showIconAD", &IconAd::showIconAD);
}
SKY_REGISTER(IconAd)

void IconAd::awake() { bottomLeftMediatedIconAd = IconAdService::create(IconAnimation::Pulse, true); }

void IconAd::start() {
  Log::info("icon");
  IconAdService::load(bottomLeftMediatedIconAd, kPlacement);
  IconAdService::onLoaded(
      bottomLeftMediatedIconAd,
      [] { Log::info("Sample: HandleBottomLeftOnIcondLoadedSucceededEventHandler called for : "); }, this);
}

void IconAd::update() {
  if (!isBottomLeftIconAdLoaded) return;
  // Lowered at once, so one raise of the flag registers the area once and not on every frame.
  isBottomLeftIconAdLoaded = false;
  // With no iconArea assigned, the component's own object becomes the area.
  GameObject* area = iconArea ? iconArea.get() : &gameObject();
  area->setActive(true);
  IconAdService::registerArea(bottomLeftMediatedIconAd, *area);
}

void IconAd::showIconAD(bool val) { isBottomLeftIconAdLoaded = val; }

void IconAd::onDestroy() { IconAdService::destroy(bottomLeftMediatedIconAd); }

}  // namespace sky
