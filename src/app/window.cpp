#include "app/window.h"

#include "app/dump.h"
#include "app/play_tools.h"
#include "app/startup.h"
#include "gameplay/DeveloperKeys.h"
#include "platform/scene.h"
#include "render/app_window.h"

#include <chrono>
#include <cstdio>

namespace sky::app {

int runWindowedGame(const AppOptions& options) {
  AppOptions o = options;
  PlayTools tools;  // --autoplay, --record
  World world;
  Application::clearQuit();
  // A fresh game each start unless a seed was asked for; a recording keeps the one it played with.
  if (!o.seedGiven) o.seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  Random::seed(o.seed);
  std::string why;
  if (!tools.prepare(o, why)) {
    std::fprintf(stderr, "skylash: %s\n", why.c_str());
    return kExitBadInput;
  }
  tools.beforeChoices();
  if (!applyChoices(o, why) || !loadFirstScene(world, o.scene, why)) {
    std::fprintf(stderr, "skylash: %s\n", why.c_str());
    return kExitBadInput;
  }
  tools.start(o);
  render::WindowOptions w;
  w.fullscreen = o.fullscreen;
  if (o.secondsGiven) w.quitAfterSeconds = o.seconds;
  w.screenshot = o.screenshot;
  long long frame = 0;
  Ref<GameObject> devKeys;
  w.beforeFrame = [&](float dt) {
    // The developer keys join every scene the game loads, and only with --dev.
    if (o.dev && !devKeys) {
      devKeys = world.createObject("DeveloperKeys");
      devKeys->addComponent<DeveloperKeys>();
    }
    tools.beforeFrame(world, ++frame, dt);
  };
  w.afterFrame = [&] { tools.afterFrame(world, frame); };
  const int rc = render::runWindowed(world, w);
  const int toolsCode = tools.finish(world);
  if (rc == 0 && toolsCode != kExitOk) return toolsCode;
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
