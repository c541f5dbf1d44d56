// The windowed game loop: SDL events into Input and the UI, one world frame, one drawn frame, the
// frame-rate cap; plus the developer overlay (F1) and the help panel (H).
#include "render/app_window.h"
#include "render/overlays.h"

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "render/gl.h"
#include "render/gl_context.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "render/ui_renderer.h"
#include "render/window_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace sky::render {
namespace {

bool g_running = false;

// How far mouse look turns per pixel ("Mouse X" / "Mouse Y") at a sensitivity of 100 %.
constexpr float kMouseLookPerPixel = 0.1f;

// The look sensitivity the settings store holds, as a factor (10 % to 300 %, default 100 %).
float lookSensitivity() {
  const int percent = SettingsStore::getInt(kLookSensitivityKey, 100);
  return static_cast<float>(std::clamp(percent, 10, 300)) / 100.0f;
}

struct LoopState {
  Overlays shown;
  double helpHintUntil = 6;  // seconds of real time the "H: help" hint stays
  bool rightHeld = false;
  bool captured = false;  // the pointer is held by the window for mouse look
  bool escapeFreed = false;  // the Escape now held freed the pointer (its release is not "Back")
  Vec2 mouseDelta{0, 0};
  std::map<SDL_FingerID, int> fingers;
  int nextFinger = 1;
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  int drawW = 1280, drawH = 720;
  float pixelRatio = 1;  // drawable pixels per window coordinate
  bool pauseDue = false;  // the window lost the focus or the app went to the background
};

Vec2 windowPoint(const LoopState& s, int x, int y) { return {x * s.pixelRatio, y * s.pixelRatio}; }

// A click on the game (not on a control) captures the pointer: the mouse then looks around without a
// button held. Escape and losing focus give it back.
void setCaptured(LoopState& s, bool on) {
  if (s.captured == on) return;
  s.captured = on;
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  if (on) SDL_SetWindowGrab(SDL_GetMouseFocus(), SDL_TRUE);
  else if (SDL_Window* w = SDL_GetMouseFocus()) SDL_SetWindowGrab(w, SDL_FALSE);
}

// Only where the game looks around with the mouse (something read "Mouse X" in the last frame), runs, and
// shows no panel of buttons (a menu, the pause panel, a result panel): those keep the pointer free.
bool mouseLookWanted(World& world) {
  return Input::axisRead("Mouse X") && world.time().timeScale > 0 && UI::focusCandidates(world).empty();
}

void updateSize(SDL_Window* win, LoopState& s) {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(win, &ww, &wh);
  SDL_GL_GetDrawableSize(win, &s.drawW, &s.drawH);
  s.pixelRatio = ww > 0 ? static_cast<float>(s.drawW) / ww : 1.0f;
  UI::setScreenSize(s.drawW, s.drawH);
}

void handleEvent(const SDL_Event& e, SDL_Window* win, World& world, LoopState& s, bool& quit) {
  switch (e.type) {
    case SDL_QUIT: quit = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) updateSize(win, s);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        // The game pauses itself (it resumes when the player says so), nothing stays held and the sound
        // goes quiet.
        s.pauseDue = true;
        Audio::setMuted(true);
        Input::releaseAllKeys();
        Input::releaseAll(Input::Source::Mouse);
        UI::cancelPointers();
        s.rightHeld = false;
        setCaptured(s, false);
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Audio::setMuted(false);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      s.pauseDue = true;
      Audio::setMuted(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND: Audio::setMuted(false); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      bool down = e.type == SDL_KEYDOWN;
      SDL_Scancode sc = e.key.keysym.scancode;
      // The first Escape only frees a captured pointer; the next one is the game's "Back".
      if (sc == SDL_SCANCODE_ESCAPE && (s.captured || s.escapeFreed)) {
        if (down) setCaptured(s, false);
        s.escapeFreed = down;
        break;
      }
      if (down && sc == SDL_SCANCODE_F1) s.shown.devOverlay = !s.shown.devOverlay;
      if (down && sc == SDL_SCANCODE_H) {
        s.shown.help = !s.shown.help;
        s.helpHintUntil = 0;
      }
      const char* name = SDL_GetScancodeName(sc);
      if (name && *name) Input::setKey(name, down);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;  // touches come as finger events
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      Vec2 p = windowPoint(s, e.button.x, e.button.y);
      if (e.button.button == SDL_BUTTON_LEFT) {
        // The left button on the game itself (not on a control) is also the fire button "Fire1" (the
        // tank's missile, the helicopter's weapon); the click that captures the pointer only captures.
        if (!down) Input::setButton(Input::Source::Mouse, "Fire1", false);
        if (s.captured) {  // no pointer on screen while the mouse looks around
          if (down) Input::setButton(Input::Source::Mouse, "Fire1", true);
          break;
        }
        const bool onControl = UI::hitTest(world, UI::toLayout(p)) != nullptr;
        if (down && mouseLookWanted(world) && !onControl) {
          setCaptured(s, true);
          break;
        }
        if (down && !onControl) Input::setButton(Input::Source::Mouse, "Fire1", true);
        if (down) UI::pointerDown(UI::kMouse, p);
        else UI::pointerUp(UI::kMouse, p);
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        s.rightHeld = down;
        Input::setButton(Input::Source::Mouse, "Pointer", down);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      if (!s.captured) UI::pointerMove(UI::kMouse, windowPoint(s, e.motion.x, e.motion.y));
      if (s.rightHeld || s.captured) s.mouseDelta += Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Vec2 p(e.tfinger.x * s.drawW, e.tfinger.y * s.drawH);
      if (e.type == SDL_FINGERDOWN) {
        int id = s.nextFinger++;
        s.fingers[e.tfinger.fingerId] = id;
        UI::pointerDown(id, p);
      } else {
        auto it = s.fingers.find(e.tfinger.fingerId);
        if (it == s.fingers.end()) break;
        if (e.type == SDL_FINGERMOTION) {
          UI::pointerMove(it->second, p);
        } else {
          UI::pointerUp(it->second, p);
          s.fingers.erase(it);
        }
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
        s.pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = s.pads.find(e.cdevice.which); it != s.pads.end()) {
        SDL_GameControllerClose(it->second);
        s.pads.erase(it);
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button)))
        Input::setKey(std::string("Pad ") + n, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis)))
        Input::setRawAxis(std::string("Pad ") + n, e.caxis.value / 32767.0f);
      break;
    default: break;
  }
}

}  // namespace

bool windowRunning() { return g_running; }

int runWindowed(World& world, const WindowOptions& options) {
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "skylash: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  GLWindow win;
  std::string error;
  if (!openGLWindow(options.title, options.width, options.height, false, options.fullscreen, win, error)) {
    std::fprintf(stderr, "skylash: %s\n", error.c_str());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);  // the loop caps the frame rate itself
  auto rendererOwner = std::make_unique<Renderer>();
  Renderer& renderer = *rendererOwner;
  if (!renderer.init(error)) {
    std::fprintf(stderr, "skylash: %s\n", error.c_str());
    closeGLWindow(win);
    return 1;
  }
  AudioClips::synthesiseAll();
  Audio::openDevice();

  LoopState s;
  updateSize(win.window, s);
  detail::setWindowRenderer(&renderer);
  // A scene that takes more than a blink to build (the city and its navigation mesh) shows the loading
  // screen with its progress; a frame of it is drawn at most every 50 ms.
  const double loadFreq = static_cast<double>(SDL_GetPerformanceFrequency());
  double loadStart = 0, lastLoadDraw = 0;
  SceneManager::setLoadProgressListener([&](float progress) {
    const double t = static_cast<double>(SDL_GetPerformanceCounter()) / loadFreq;
    if (progress <= 0) loadStart = t;
    if (progress >= 1 || t - loadStart < 0.1 || t - lastLoadDraw < 0.05) return;
    lastLoadDraw = t;
    glViewport(0, 0, s.drawW, s.drawH);
    glClearColor(0.03f, 0.05f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawLoadingScreen(renderer.ui(), progress, s.drawW, s.drawH);
    SDL_GL_SwapWindow(win.window);
    SDL_PumpEvents();  // the window stays responsive to the desktop while it builds
  });
  g_running = true;
  Application::clearQuit();

  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
  const double start = now();
  double last = start;
  bool quit = false;
  while (!quit && !Application::quitRequested()) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e, win.window, world, s, quit);
    if (s.pauseDue) {
      s.pauseDue = false;
      world.applicationPause(true);
    }
    const float look = kMouseLookPerPixel * lookSensitivity();
    Input::setAxis(Input::Source::Mouse, "Mouse X", s.mouseDelta.x * look);
    Input::setAxis(Input::Source::Mouse, "Mouse Y", s.mouseDelta.y * look);
    s.mouseDelta = {0, 0};

    double t = now();
    float dt = static_cast<float>(t - last);
    last = t;
    s.shown.frameMs = s.shown.frameMs * 0.9f + dt * 1000.0f * 0.1f;
    if (options.beforeFrame) options.beforeFrame(dt);
    world.runFrame(dt);
    if (options.afterFrame) options.afterFrame();
    if (s.captured && !mouseLookWanted(world)) setCaptured(s, false);  // paused, or a menu came up

    renderer.draw(world, s.drawW, s.drawH, 0);
    if (s.helpHintUntil > 0 && t - start > s.helpHintUntil) s.helpHintUntil = 0;
    s.shown.hint = s.helpHintUntil > 0;
    drawOverlays(renderer.ui(), world, renderer.stats(), s.shown, s.drawW, s.drawH);
    SDL_GL_SwapWindow(win.window);

    if (options.quitAfterSeconds > 0 && now() - start >= options.quitAfterSeconds) break;
    int fps = Application::targetFrameRate();
    if (fps > 0) {
      double due = t + 1.0 / fps;
      double wait = due - now();
      if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000));
      while (now() < due) {
      }
    }
  }
  int result = 0;
  if (!options.screenshot.empty()) {
    std::string why;
    if (!saveScreenshot(world, options.screenshot, &why)) {
      std::fprintf(stderr, "skylash: --screenshot: %s\n", why.c_str());
      result = 2;
    }
  }
  setCaptured(s, false);
  world.applicationQuit();
  SceneManager::setLoadProgressListener(nullptr);
  g_running = false;
  detail::setWindowRenderer(nullptr);
  Audio::closeDevice();
  for (auto& [id, pad] : s.pads) SDL_GameControllerClose(pad);
  UI::cancelPointers();
  Input::releaseAllKeys();
  rendererOwner.reset();  // its GL objects go while the context is still there
  closeGLWindow(win);
  // SDL itself stays up until the process ends: shutting it down unloads the GL, sound and device
  // libraries, which only strands their own allocations, and a later screenshot can reuse it.
  return result;
}

}  // namespace sky::render
