// The windowed loop on SDL's offscreen driver: it runs the world's frames, draws them and ends when the
// game quits.
#include "offscreen_window.h"
#include "platform/input.h"
#include "platform/settings_store.h"
#include "platform/ui.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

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

// Plays a player's mouse into the window's event queue, one step a frame, and notes what the game saw.
class MousePlayer : public Behaviour {
  SKY_TYPE(MousePlayer, Behaviour)
  int frame = 0;
  std::vector<float> lookX;  // "Mouse X" each frame
  bool backSeen = false;
  static void push(Uint32 type, int xrel = 0, SDL_Scancode key = SDL_SCANCODE_UNKNOWN) {
    if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) return test::OffscreenWindow::pushClick(type);
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = 640;
      e.motion.y = 360;
      e.motion.xrel = xrel;
    } else {
      e.key.keysym.scancode = key;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&e);
  }
  void update() override {
    lookX.push_back(Input::getAxis("Mouse X"));
    if (Input::getButton("Back")) backSeen = true;
    switch (frame++) {
      case 0: push(SDL_MOUSEMOTION, 3); break;             // free pointer, no button: no look
      case 1: push(SDL_MOUSEBUTTONDOWN); push(SDL_MOUSEBUTTONUP); break;  // a click on the game captures
      case 2: push(SDL_MOUSEMOTION, 3); break;             // captured: the mouse looks
      case 3: push(SDL_KEYDOWN, 0, SDL_SCANCODE_ESCAPE); break;  // frees the pointer, is not "Back"
      case 4: push(SDL_KEYUP, 0, SDL_SCANCODE_ESCAPE); break;
      case 5: push(SDL_MOUSEMOTION, 3); break;             // free again: no look
      case 7: Application::quit(); break;
      default: break;
    }
  }
};
void MousePlayer::reflect(Reflector<MousePlayer>&) {}
SKY_REGISTER(MousePlayer)

// Clicks the game once, with or without anything reading the mouse look before, stops the clock if asked
// (as the pause panel does) and notes whether mouse motion then looked around (the pointer was captured).
class CaptureProbe : public Behaviour {
  SKY_TYPE(CaptureProbe, Behaviour)
  bool readsLook = true;
  bool pauses = false;
  bool panel = false;  // a panel with a button comes up (as the level's result panel does)
  int frame = 0;
  bool capturedAfterClick = false, capturedAtEnd = false;
  void update() override {
    switch (frame++) {
      case 0:
        if (readsLook) Input::getAxis("Mouse X");
        MousePlayer::push(SDL_MOUSEBUTTONDOWN);
        MousePlayer::push(SDL_MOUSEBUTTONUP);
        break;
      case 1:
        if (readsLook) Input::getAxis("Mouse X");
        MousePlayer::push(SDL_MOUSEMOTION, 3);
        break;
      case 2:
        capturedAfterClick = Input::getAxis("Mouse X") != 0;
        if (pauses) Time::setTimeScale(0);
        if (panel) {
          GameObject* canvas = gameObject().world().createObject("Panel");
          canvas->addComponent<Canvas>()->navigation = true;
          GameObject* next = gameObject().world().createObject("Next", &canvas->transform());
          next->addComponent<UIRect>()->anchorAt({0.5f, 0.5f}, {0, -200}, {200, 80});
          next->addComponent<Image>();
          next->addComponent<Button>();
        }
        MousePlayer::push(SDL_MOUSEMOTION, 3);
        break;
      case 3: capturedAtEnd = Input::getAxis("Mouse X") != 0; break;
      case 4: Application::quit(); break;
      default: break;
    }
  }
};
void CaptureProbe::reflect(Reflector<CaptureProbe>&) {}
SKY_REGISTER(CaptureProbe)

namespace {

using AppWindow = test::OffscreenWindow;

TEST_F(AppWindow, AClickCapturesThePointerForMouseLookAtTheStoredSensitivityAndEscapeFreesIt) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / ("sky_mouse_" + std::to_string(::getpid()));
  SettingsStore::open(home.string());
  SettingsStore::setInt(render::kLookSensitivityKey, 200);
  World w;
  auto* m = w.createObject("Mouse")->addComponent<MousePlayer>();
  const bool ran = runWindow(w);
  SettingsStore::close();
  std::filesystem::remove_all(home);
  if (!ran) GTEST_SKIP() << kNoContext;
  ASSERT_GE(m->lookX.size(), 7u);
  EXPECT_FLOAT_EQ(m->lookX[1], 0);         // motion with the pointer free
  EXPECT_FLOAT_EQ(m->lookX[3], 3 * 0.1f * 2);  // captured, at 200 % (an axis stops at 1)
  EXPECT_FLOAT_EQ(m->lookX[6], 0);         // freed by Escape
  EXPECT_FALSE(m->backSeen);
}

TEST_F(AppWindow, OnlyAGameThatLooksWithTheMouseAndRunsTakesThePointer) {
  struct Case {
    const char* what;
    bool readsLook, pauses, panel;
    bool capturedAfterClick, capturedAtEnd;
  };
  const Case cases[] = {
      {"play: the click captures, it stays", true, false, false, true, true},
      {"a menu (nothing reads the look): the click stays a click", false, false, false, false, false},
      {"play, then the pause stops the clock: the pointer is freed for its buttons", true, true, false, true, false},
      {"play, then a result panel's button comes up: the pointer is freed for it", true, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    auto* p = w.createObject("Probe")->addComponent<CaptureProbe>();
    p->readsLook = c.readsLook;
    p->pauses = c.pauses;
    p->panel = c.panel;
    const bool ran = runWindow(w);
    Time::setTimeScale(1);
    if (!ran) GTEST_SKIP() << kNoContext;
    EXPECT_EQ(p->capturedAfterClick, c.capturedAfterClick);
    EXPECT_EQ(p->capturedAtEnd, c.capturedAtEnd);
  }
}

TEST_F(AppWindow, RunsFramesUntilTheGameQuits) {
  World w;
  auto* q = w.createObject("Quitter")->addComponent<QuitAfter>();
  if (!runWindow(w)) GTEST_SKIP() << kNoContext;
  EXPECT_EQ(q->updates, 5);
  EXPECT_TRUE(q->toldToQuit);
  EXPECT_FALSE(render::windowRunning());
}

}  // namespace
}  // namespace sky
