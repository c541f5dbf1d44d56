#include "app/window.h"

#include "app/startup.h"
#include "platform/scene.h"
#include "render/app_window.h"

#include <chrono>
#include <cstdio>

namespace sky::app {

int runWindowedGame(const AppOptions& o) {
  World world;
  Application::clearQuit();
  // A fresh game each start unless a seed was asked for.
  Random::seed(o.seedGiven ? o.seed
                           : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string why;
  if (!applyChoices(o, why) || !loadFirstScene(world, o.scene, why)) {
    std::fprintf(stderr, "skylash: %s\n", why.c_str());
    return kExitBadInput;
  }
  render::WindowOptions w;
  w.fullscreen = o.fullscreen;
  if (o.secondsGiven) w.quitAfterSeconds = o.seconds;
  return render::runWindowed(world, w) == 0 ? kExitOk : kExitFault;
}

}  // namespace sky::app
