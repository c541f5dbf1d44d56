/*
 * While a Player with stars left stays in a garage zone, the stay callbacks advance the manager's
 * coolingStep(). Its first true result latches oneTimeCheck, and from then on this zone ignores
 * him.
 */
#include "hero/CoolDown.h"

#include "gameplay/GamePlayManager.h"
#include "platform/physics.h"
#include "state/GameConstants.h"

namespace sky {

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
  if (GamePlayManager* g = gpm.get(); g && g->coolingStep()) oneTimeCheck = true;
}

}  // namespace sky
