// Pictures of the world for the runner's --screenshot and the script's screenshot step.
#pragma once

#include "render/overlays.h"

#include <string>

namespace sky {
class World;
}

namespace sky::render {

// Draws `world` as its active camera sees it, with its UI, into a PNG of width x height pixels. Inside
// a windowed run it uses the window's context; otherwise it makes a hidden one the first time (SDL's
// offscreen driver when there is no DISPLAY or WAYLAND_DISPLAY) and keeps it for later calls.
// Returns false with the reason in `error` when no GL context can be made or the file cannot be written.
// `overlays` adds the window's developer overlay or help panel to the picture.
bool saveScreenshot(World& world, const std::string& path, std::string* error = nullptr, int width = 1280,
                    int height = 720, const Overlays& overlays = {});

// Frees the hidden context (at exit; optional).
void shutdownOffscreen();

}  // namespace sky::render
