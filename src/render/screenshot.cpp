// Screenshots: the world drawn into a framebuffer of the asked size, read back and written as PNG.
#include "render/screenshot.h"

#include "platform/scene.h"
#include "render/gl_context.h"
#include "render/renderer.h"
#include "render/window_state.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <memory>
#include <vector>

namespace sky::render {
namespace {

// Not owned here. While it is set, saveScreenshot draws with it and makes no context current, so
// the window's context must already be current on the calling thread. It has to be set back to
// null before that renderer is destroyed.
Renderer* g_window = nullptr;

// Members are destroyed in reverse order, so the renderer goes before the window it draws with.
struct Offscreen {
  GLWindow window;
  std::unique_ptr<Renderer> renderer;
};
// Returns the slot itself by reference, so saveScreenshot can fill it and shutdownOffscreen can
// empty it; null means no hidden context exists yet.
std::unique_ptr<Offscreen>& offscreen() {
  static std::unique_ptr<Offscreen> o;
  return o;
}

// Always returns false, so a caller can store the reason and leave in one statement; a null
// `error` drops the reason.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

void detail::setWindowRenderer(Renderer* r) { g_window = r; }
Renderer* detail::windowRenderer() { return g_window; }

bool saveScreenshot(World& world, const std::string& path, std::string* error, int width, int height,
                    const Overlays& overlays) {
  // Checked before any GL work. The cap keeps the pixel buffer at 8192 * 8192 * 4 bytes, 256 MiB,
  // at most.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
    return fail(error, "screenshot size out of range");
  Renderer* r = g_window;
  if (!r) {
    auto& o = offscreen();
    if (!o) {
      auto fresh = std::make_unique<Offscreen>();
      std::string why;
      if (!openGLWindow("Skylash", 64, 64, true, false, fresh->window, why)) return fail(error, why);
      fresh->renderer = std::make_unique<Renderer>();
      if (!fresh->renderer->init(why)) {
        fresh->renderer.reset();
        closeGLWindow(fresh->window);
        return fail(error, why);
      }
      // Stored only once both window and renderer are ready, so a failed attempt leaves the slot
      // empty and the next call tries again.
      o = std::move(fresh);
    }
    // Another context may have become current since the last call.
    SDL_GL_MakeCurrent(o->window.window, o->window.context);
    r = o->renderer.get();
  }

  GLuint fbo = 0, color = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  std::vector<unsigned char> pixels;
  if (complete) {
    r->draw(world, width, height, fbo);
    // Must follow draw(): the overlays go on top of its picture and show the stats of that frame.
    drawOverlays(r->ui(), world, r->stats(), overlays, width, height);
    pixels.resize(static_cast<size_t>(width) * height * 4);
    // Bound again because the drawing above may have left another framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  // Reached with an incomplete framebuffer too, so the GL objects are freed before the failure is
  // returned.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &color);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &fbo);
  if (!complete) return fail(error, "cannot make a framebuffer for the screenshot");

  // GL rows start at the bottom, PNG rows at the top.
  const size_t row = static_cast<size_t>(width) * 4;
  // With an odd height the middle row stays put: for 5 rows, 0 swaps with 4 and 1 with 3.
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row, pixels.begin() + (height - 1 - y) * row);
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the picture is opaque
  if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), static_cast<int>(row)))
    return fail(error, "cannot write " + path);
  return true;
}

// Does nothing when no hidden context was made. The context is made current first so the renderer
// can release its GL objects in it, and only then is the window closed. A later saveScreenshot can
// build a new one.
void shutdownOffscreen() {
  auto& o = offscreen();
  if (!o) return;
  SDL_GL_MakeCurrent(o->window.window, o->window.context);
  o->renderer.reset();
  closeGLWindow(o->window);
  o.reset();
}

}  // namespace sky::render
