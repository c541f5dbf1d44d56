#include "hero/CoolDown.h"

#include "gameplay/GamePlayManager.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

namespace {
constexpr float kFillPerSecond = 0.1f;  // a full ring takes 10 s of continuous stay
}

void CoolDown::reflect(Reflector<CoolDown>& r) {
  r.field("gpm", &CoolDown::gpm);
  r.field("doorAnim", &CoolDown::doorAnim);
  r.field("doorCam", &CoolDown::doorCam);
}
SKY_REGISTER(CoolDown)

void CoolDown::start() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
}

void CoolDown::onTriggerStay(Collider& other) {
  if (!gameObject().compareTag("garage") || !other.gameObject().compareTag("Player") ||
      GameConstants::starCount <= 0 || oneTimeCheck)
    return;
  GamePlayManager* g = gpm.get();
  if (!g) return;
  Image* fill = g->coolingLoadingBar.get();
  if (!radialBarCheck) {
    if (g->coolingProgressBar) g->coolingProgressBar->setActive(true);
    if (fill) fill->setFillAmount(fill->fillAmount + kFillPerSecond * Time::fixedDeltaTime());
  }
  if (fill && fill->fillAmount >= 1) {
    radialBarCheck = true;
    if (g->coolingProgressBar) g->coolingProgressBar->setActive(false);
    fill->setFillAmount(0);
    g->coolDown();
    oneTimeCheck = true;
  }
}

}  // namespace sky
