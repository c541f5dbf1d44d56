// An SDL window with an OpenGL ES 3.0 context: shown for the game, hidden for screenshots. Without a
// display (no DISPLAY or WAYLAND_DISPLAY) SDL's offscreen driver is used.
#pragma once

#include <SDL.h>

#include <string>

namespace sky::render {

struct GLWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

// True when there is no display to open a window on.
bool noDisplay();

// Starts SDL video (offscreen when there is no display) and makes the window and a current context.
bool openGLWindow(const std::string& title, int width, int height, bool hidden, bool fullscreen, GLWindow& out,
                  std::string& error);
void closeGLWindow(GLWindow& w);

}  // namespace sky::render
