/*
 * Measures how long no outside input has arrived, on the unscaled clock, and then asks AttractDemo
 * once for the next entry of its lists. New input restarts the wait and allows another request.
 * The list position is kept outside the component, so it outlives the menu scene that each demo
 * replaces.
 */
#include "menus/AttractMode.h"

#include "menus/AttractDemo.h"
#include "platform/input.h"

namespace sky {
namespace {
int g_nextDemo = 0;
}  // namespace

void AttractMode::reflect(Reflector<AttractMode>& r) {
  r.field("idleSeconds", &AttractMode::idleSeconds);
  r.field("demoLevels", &AttractMode::demoLevels);
  r.field("demoHeroes", &AttractMode::demoHeroes);
}
SKY_REGISTER(AttractMode)

int AttractMode::nextDemo() { return g_nextDemo; }

void AttractMode::start() {
  inputSeen_ = Input::outsideInputCount();
  idleSince_ = Time::unscaledTime();
}

void AttractMode::update() {
  const float now = Time::unscaledTime();
  if (Input::outsideInputCount() != inputSeen_) {
    inputSeen_ = Input::outsideInputCount();
    idleSince_ = now;
    asked_ = false;
  }
  if (asked_ || demoLevels.empty() || now - idleSince_ < idleSeconds) return;
  asked_ = true;
  // With three levels and g_nextDemo at 2, i is 2 and the stored position wraps to 0.
  const size_t i = static_cast<size_t>(g_nextDemo) % demoLevels.size();
  g_nextDemo = static_cast<int>((i + 1) % demoLevels.size());
  const int level = demoLevels[i];
  // A level without a hero entry of its own is played with hero 1.
  const int hero = i < demoHeroes.size() ? demoHeroes[i] : 1;
  if (level < 1 || level > 13 || hero < 1 || hero > 5) {
    Log::warningf("attract mode: no demo of level {} with hero {}", level, hero);
    return;
  }
  AttractDemo::request(level, hero);
}

}  // namespace sky
