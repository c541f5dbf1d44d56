/*
 * Hands this object to the arrow's MyLookAt at start, searching for the manager only if none was
 * assigned. When several objects do this, the last to start becomes the target.
 */
#include "weapons/LookAtMe.h"

#include "gameplay/GamePlayManager.h"
#include "weapons/MyLookAt.h"

namespace sky {

void LookAtMe::reflect(Reflector<LookAtMe>& r) { r.field("gpm", &LookAtMe::gpm); }
SKY_REGISTER(LookAtMe)

void LookAtMe::start() {
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
  if (!gpm || !gpm->arrow) return;
  if (auto* arrow = gpm->arrow->getComponent<MyLookAt>()) arrow->target = &gameObject();
}

}  // namespace sky
