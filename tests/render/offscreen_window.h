// The windowed loop's tests run on SDL's offscreen driver: a test of this fixture is skipped where a
// display is present, and runs its world in the window until the game quits (a camera added, the frame
// rate unlimited, 30 s at most; the cap is put back afterwards). Events go into the window's queue as a
// player's would.
#pragma once

#include "platform/render_components.h"
#include "platform/scene.h"
#include "render/app_window.h"
#include "render/gl_context.h"
#include "support/app_state.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace sky::test {

class OffscreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!render::noDisplay()) GTEST_SKIP() << "a display is present; this test only uses the offscreen driver";
    Log::setEcho(false);
  }
  // Runs `w` in the window until the game quits; false when no GL ES 3 context can be made here (the
  // test then skips: `if (!runWindow(w)) GTEST_SKIP() << kNoContext;`).
  static bool runWindow(World& w) {
    w.createObject("Camera")->addComponent<Camera>();
    Application::setTargetFrameRate(0);
    render::WindowOptions opt;
    opt.quitAfterSeconds = 30;  // a safety net only
    const int rc = render::runWindowed(w, opt);
    Application::clearQuit();
    return rc == 0;
  }
  static constexpr const char* kNoContext = "no GL ES 3 context here";

 private:
  KeepAppState keep_;  // the frame-rate cap above

 public:
  // A press or release of the left mouse button at a window point.
  static void pushClick(Uint32 type, int x = 640, int y = 360) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
};

}  // namespace sky::test
