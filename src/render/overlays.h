// What the window draws over the game: the developer overlay (F1: frame time, draw calls, triangles,
// object count, time scale), the help panel (H: every key and what it does now) and a hint about both.
#pragma once

#include "render/renderer.h"

#include <string>

namespace sky {
class World;
}

namespace sky::render {

class UIRenderer;

struct Overlays {
  bool devOverlay = false;
  bool help = false;
  bool hint = false;
  float frameMs = 0;  // smoothed real time of a frame
};

// Draws the overlays that are switched on, as one UI batch of its own, in a width x height picture.
void drawOverlays(UIRenderer& ui, World& w, const FrameStats& stats, const Overlays& o, int width, int height);

// The loading screen drawn while a scene is built: the game's name and a bar filled to `progress`
// ([0, 1]), over the whole width x height picture.
void drawLoadingScreen(UIRenderer& ui, float progress, int width, int height);

}  // namespace sky::render
