#include "app/window.h"

#include "app/dump.h"
#include "app/startup.h"
#include "gameplay/DeveloperKeys.h"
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
  w.screenshot = o.screenshot;
  if (o.dev) {
    // The developer keys join every scene the game loads, and only with --dev.
    w.beforeFrame = [keys = Ref<GameObject>()](World& scene) mutable {
      if (keys) return;
      keys = scene.createObject("DeveloperKeys");
      keys->addComponent<DeveloperKeys>();
    };
  }
  const int rc = render::runWindowed(world, w);
  if (rc == 0 && !o.dump.empty()) {
    std::string error;
    if (!runner::writeDump(world, o.dump, error)) {
      std::fprintf(stderr, "skylash: --dump: %s\n", error.c_str());
      return kExitBadInput;
    }
  }
  return rc == 0 ? kExitOk : rc == 2 ? kExitBadInput : kExitFault;
}

}  // namespace sky::app
