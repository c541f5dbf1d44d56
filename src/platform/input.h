// Named virtual buttons and axes. Touch controls, keyboard and mouse, game controllers and the runner's
// scripts all feed the same state; the game reads only names.
//
// Devices report raw controls (keys by their SDL scancode names such as "W", "Space", "Escape",
// "Left Shift", "F1"; controller buttons as "Pad " and SDL's name: "Pad a", "Pad start", "Pad back";
// controller sticks and triggers as the raw axes "Pad leftx", "Pad lefty" (down is positive, as SDL
// reports it), "Pad rightx", "Pad righty", "Pad lefttrigger", "Pad righttrigger"). Bindings turn raw
// controls into virtual buttons and axes: the global table below (Escape is the device's back key
// "Back"), and the on-screen controls of platform/ui.h, which take their keys and sticks while shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sky {

class Input {
 public:
  // Held this frame.
  static bool getButton(const std::string& name);
  // Went down / up this frame.
  static bool getButtonDown(const std::string& name);
  static bool getButtonUp(const std::string& name);
  // Went down since the previous fixed step (for readers in fixedUpdate and in contact callbacks).
  static bool getButtonDownFixed(const std::string& name);
  // Axis value in [-1, 1].
  static float getAxis(const std::string& name);
  // The same value; no smoothing is applied anywhere.
  static float getAxisRaw(const std::string& name) { return getAxis(name); }
  // Sets an axis back to 0 (e.g. the look axes after a camera snap); sources set it again when they next
  // report a value.
  static void resetAxis(const std::string& name);
  // Whether the game asked for this axis (one a source has set) since the frame began; between two
  // frames, during the last one. The window captures the pointer for mouse look only where something
  // reads "Mouse X" (never in a menu).
  static bool axisRead(const std::string& name);

  // A raw key by scancode name ("Space", "Escape"), held / went down / went up this frame.
  static bool getKey(const std::string& key);
  static bool getKeyDown(const std::string& key);
  static bool getKeyUp(const std::string& key);
  // The first touch or a mouse button is held (the virtual button "Pointer").
  static bool pointerHeld() { return getButton("Pointer"); }

  // Sources. A source holds a button or sets an axis until it lets go; the state the game reads is the
  // union of all sources (a button is held if any source holds it; the axis of largest magnitude wins).
  // A button pressed and released between two frames still counts as one press.
  enum class Source { Touch, Keyboard, Mouse, Controller, Script, Count };
  static void setButton(Source s, const std::string& name, bool held);
  // One-frame press: down this frame, up the next.
  static void pressButton(Source s, const std::string& name);
  static void setAxis(Source s, const std::string& name, float value);
  static void releaseAll(Source s);

  // Raw device controls, reported by the window (or a test). Keys and controller buttons share one
  // table of names; the global bindings act on them when the next frame samples input.
  static void setKey(const std::string& key, bool down);
  static void setRawAxis(const std::string& name, float value);  // controller sticks, [-1, 1]
  static float rawAxis(const std::string& name);
  static void releaseAllKeys();  // focus lost: nothing stays held

  // Global bindings of raw controls that act whatever is on screen: key -> virtual button.
  // Defaults: "Escape", Android's "AC Back", the controller's "Pad back" and "Pad b" -> "Back"; the arrow
  // keys and the controller's pad -> "UI Up", "UI Down", "UI Left", "UI Right"; "Return", "Keypad Enter"
  // and "Pad a" -> "Submit" (the menus' focus, platform/ui.h).
  static void bindKey(const std::string& key, const std::string& button);
  static void clearBindings();  // and back to no binding at all (tests)
  static void restoreDefaultBindings();
  struct Binding {
    std::string key;
    std::string button;
  };
  static std::vector<Binding> bindings();

  // Things that turn raw controls or pointer state into virtual input (the on-screen controls). Each
  // runs at the start of every frame, before the frame's button edges are computed.
  using Feeder = void (*)();
  static void addFeeder(Feeder f);

  // Called by the engine once per frame before anything reads input / after each fixed step. The
  // engine's input system does this; tests without a world may call them by hand.
  static void beginFrame();
  static void endFixedStep();
  static void reset();  // forget every source and state (scene tests, a demo that ends); bindings stay

  // Recording and replaying a play. Everything reported to the input module and to the UI's pointer
  // handling from outside a frame (devices, scripts, the player bot) reaches the observer in the order it
  // came; what a frame derives itself (bindings, on-screen controls, game code) does not. Replaying the
  // same events before the same frames repeats the input exactly.
  struct Event {
    enum class Kind { Button, Press, Axis, ReleaseSource, Key, RawAxis, ReleaseKeys, PointerDown, PointerMove,
                      PointerUp, CancelPointers, ScreenSize };
    Kind kind = Kind::Button;
    Source source = Source::Script;  // Button, Press, Axis, ReleaseSource
    std::string name;                // button, axis or key
    float x = 0, y = 0;              // held (1/0), axis value, pointer position (window pixels), screen size
    int id = 0;                      // pointer id
  };
  using Observer = std::function<void(const Event&)>;
  static void setObserver(Observer observer);  // an empty one stops observing
  static void report(const Event& e);          // from the UI's pointer entry points
  static void replay(const Event& e);          // carries out a recorded event through the same entry points
  // The engine's input system marks the frame (events reported inside it are the frame's own).
  static void setInFrame(bool inFrame);
  // How many of those events from outside a frame touched a control so far: a change tells that a player
  // (or a script, or the bot) did something. The screen size the renderer sets, a lost focus letting go
  // of everything and a stick moved less than a fifth of its way do not count. The main menu's attract
  // mode waits for it to stand still, and its demo ends when it moves.
  static uint64_t outsideInputCount();

  // Every name the game's controls use, for the help panel and the dump.
  static std::vector<std::string> knownButtons();
  static std::vector<std::string> knownAxes();
};

}  // namespace sky
