// The windowed game: an SDL2 window with an OpenGL ES 3.0 context around the world's frame loop.
#pragma once

#include <functional>
#include <string>

namespace sky {
class World;
}

namespace sky::render {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  std::string title = "Skylash";
  // Ends the loop after this many seconds of real time (0: run until the window closes or the game
  // quits). For smoke tests of the windowed path.
  double quitAfterSeconds = 0;
  // When set, a picture (PNG) of the last frame, UI included, is saved there as the loop ends.
  std::string screenshot;
  // Run just before and just after every frame of the world, with the frame's time (the player bot and
  // the recorder of --autoplay and --record).
  std::function<void(float dt)> beforeFrame;
  std::function<void()> afterFrame;
};

// The settings-store key of the mouse-look sensitivity: an integer percent, 10 to 300 (default 100).
constexpr const char* kLookSensitivityKey = "lookSensitivity";

// Opens the window and runs frames of `world` (its first scene already loaded) until the window is
// closed or Application::quit() is called, capped at Application::targetFrameRate(). Draws after every
// frame, feeds keyboard, mouse, touch and controllers into Input and the UI, opens the sound device
// (muted while the window has no focus), sends Escape and Android's back key to the game as "Back".
// F1 toggles the developer overlay, H the help panel. Returns 0, 1 with a message on stderr when no
// window or GL context can be made, or 2 when the asked-for screenshot cannot be written.
int runWindowed(World& world, const WindowOptions& options = {});

// True while runWindowed is running (the screenshot step then uses its context).
bool windowRunning();

}  // namespace sky::render
