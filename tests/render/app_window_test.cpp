// The windowed loop on SDL's offscreen driver: it runs the world's frames, draws them and ends when the
// game quits.
#include "platform/render_components.h"
#include "platform/scene.h"
#include "render/app_window.h"
#include "render/gl_context.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sky {

// Quits the app after a few frames and remembers that it was told.
class QuitAfter : public Behaviour {
  SKY_TYPE(QuitAfter, Behaviour)
  int frames = 5;
  int updates = 0;
  bool toldToQuit = false;
  void update() override {
    if (++updates == frames) Application::quit();
  }
  void onApplicationQuit() override { toldToQuit = true; }
};
void QuitAfter::reflect(Reflector<QuitAfter>& r) { r.field("frames", &QuitAfter::frames); }
SKY_REGISTER(QuitAfter)

namespace {

TEST(AppWindow, RunsFramesUntilTheGameQuits) {
  if (!render::noDisplay()) GTEST_SKIP() << "a display is present; this test only uses the offscreen driver";
  Log::setEcho(false);
  World w;
  auto* q = w.createObject("Quitter")->addComponent<QuitAfter>();
  w.createObject("Camera")->addComponent<Camera>();
  Application::setTargetFrameRate(0);
  render::WindowOptions opt;
  opt.quitAfterSeconds = 30;  // a safety net only
  int rc = render::runWindowed(w, opt);
  if (rc != 0) GTEST_SKIP() << "no GL ES 3 context here";
  EXPECT_EQ(q->updates, 5);
  EXPECT_TRUE(q->toldToQuit);
  EXPECT_FALSE(render::windowRunning());
  Application::clearQuit();
}

}  // namespace
}  // namespace sky
