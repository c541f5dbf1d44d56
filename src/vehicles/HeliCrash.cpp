#include "vehicles/HeliCrash.h"

#include "gameplay/GamePlayManager.h"
#include "state/GameConstants.h"

namespace sky {

void HeliCrash::start() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
}

void HeliCrash::OnDead() {
  GamePlayManager* g = gpm.get();
  if (!g || !GameConstants::isHeli || g->heli.get() != &gameObject()) return;
  g->exitHeli();
  // The hero rode along as a child; whatever else hangs under the wreck goes with it.
  if (g->player && g->player->transform().isChildOf(transform())) g->player->transform().setParent(nullptr);
}

void HeliCrash::reflect(Reflector<HeliCrash>& r) {
  r.field("gpm", &HeliCrash::gpm);
  r.bind("OnDead", &HeliCrash::OnDead);
}
SKY_REGISTER(HeliCrash)

}  // namespace sky
