#include "render/gl_context.h"

#include <cstdlib>

namespace sky::render {

bool noDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (!x || !*x) && (!wl || !*wl);
}

bool openGLWindow(const std::string& title, int width, int height, bool hidden, bool fullscreen, GLWindow& out,
                  std::string& error) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (noDisplay()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot start SDL video: ") + SDL_GetError();
      return false;
    }
  }

  // Held once for the life of the process, so that closing the last window does not unload the driver
  // (a later window or screenshot reuses it; unloading Mesa would only strand its own allocations).
  static const bool driverHeld = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)driverHeld;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  out.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!out.window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    closeGLWindow(out);
    return false;
  }
  out.context = SDL_GL_CreateContext(out.window);
  if (!out.context) {
    error = std::string("cannot make an OpenGL ES 3.0 context: ") + SDL_GetError();
    closeGLWindow(out);
    return false;
  }
  SDL_GL_MakeCurrent(out.window, out.context);
  return true;
}

void closeGLWindow(GLWindow& w) {
  if (w.context) SDL_GL_DeleteContext(w.context);
  if (w.window) SDL_DestroyWindow(w.window);
  w.context = nullptr;
  w.window = nullptr;
  // SDL video (and with it the GL driver) stays up until the process ends: a later window or
  // screenshot reuses it, and unloading Mesa's driver would only strand its own allocations.
}

}  // namespace sky::render
