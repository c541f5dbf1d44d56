// The window's left mouse button as the fire button "Fire1" (the tank's missile, the helicopter's
// weapon), on SDL's offscreen driver: the click that captures the pointer for mouse look only captures.
#include "offscreen_window.h"
#include "platform/input.h"
#include "platform/ui.h"

#include <vector>

namespace sky {

// Clicks the left button at a window point, one event a frame from its list, and notes "Fire1" each
// frame. With `readsLook` it reads "Mouse X" every frame, as the tank's turret (and the hero's camera)
// do, so that a click on the game captures the pointer.
class FireClicker : public Behaviour {
  SKY_TYPE(FireClicker, Behaviour)
  bool readsLook = true;
  int x = 640, y = 360;
  std::vector<Uint32> events;  // one per frame: SDL_MOUSEBUTTONDOWN / UP, or 0 for none
  std::vector<bool> held, went;
  int frame = 0;
  void update() override {
    if (readsLook) Input::getAxis("Mouse X");
    held.push_back(Input::getButton("Fire1"));
    went.push_back(Input::getButtonDown("Fire1"));
    if (frame < static_cast<int>(events.size()) && events[frame] != 0)
      test::OffscreenWindow::pushClick(events[frame], x, y);
    if (++frame > static_cast<int>(events.size()) + 1) Application::quit();
  }
};
void FireClicker::reflect(Reflector<FireClicker>&) {}
SKY_REGISTER(FireClicker)

namespace {

constexpr Uint32 kDown = SDL_MOUSEBUTTONDOWN, kUp = SDL_MOUSEBUTTONUP;

using AppWindowFire = test::OffscreenWindow;

TEST_F(AppWindowFire, TheLeftButtonHoldsFireExceptTheCapturingClickAndClicksOnControls) {
  struct Case {
    const char* what;
    bool readsLook;
    bool onButton;  // the clicks land on an on-screen button
    std::vector<Uint32> events;
    std::vector<bool> held;  // "Fire1" held in frames 1.. (frame k sees the event of frame k-1)
    int presses;             // frames in which "Fire1" went down
  };
  const Case cases[] = {
      {"mouse look: the first click captures only, the next one fires while held",
       true,
       false,
       {kDown, kUp, kDown, 0, kUp, 0},
       {false, false, true, true, false, false},
       1},
      {"nothing looks with the mouse (the helicopter): a click on the game fires",
       false,
       false,
       {kDown, 0, kUp, kDown, kUp},
       {true, true, false, true, false},
       2},
      {"a click on an on-screen button is only that button's",
       false,
       true,
       {kDown, kUp, kDown, kUp},
       {false, false, false, false},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    auto* clicker = w.createObject("Clicker")->addComponent<FireClicker>();
    clicker->readsLook = c.readsLook;
    clicker->events = c.events;
    if (c.onButton) {
      GameObject* canvas = w.createObject("Canvas");
      canvas->addComponent<Canvas>();
      GameObject* b = w.createObject("Button", &canvas->transform());
      b->addComponent<UIRect>()->anchorAt({0.5f, 0.5f}, {0, 0}, {300, 300});
      b->addComponent<Image>();
      b->addComponent<Button>();
    }
    const bool ran = runWindow(w);
    Input::reset();
    if (!ran) GTEST_SKIP() << kNoContext;
    ASSERT_GE(clicker->held.size(), c.held.size() + 1);
    int presses = 0;
    for (size_t i = 0; i < c.held.size(); ++i) {
      EXPECT_EQ(clicker->held[i + 1], c.held[i]) << "frame " << i + 1;
      presses += clicker->went[i + 1] ? 1 : 0;
    }
    EXPECT_EQ(presses, c.presses);
    EXPECT_FALSE(clicker->held.back());
  }
}

}  // namespace
}  // namespace sky
