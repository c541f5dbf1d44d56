#include "app/window.h"

#include <cstdio>

namespace sky::app {

// The window, renderer and sound come with the render module (render/app_window.h); until it is part of
// the build only the headless runner is available.
int runWindowedGame(const AppOptions&) {
  std::fprintf(stderr, "skylash: this build has no window yet; run with --headless (see docs/runner.md)\n");
  return kExitBadInput;
}

}  // namespace sky::app
