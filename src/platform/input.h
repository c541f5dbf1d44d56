// Named virtual buttons and axes. Touch controls, keyboard and mouse, game controllers and the runner's
// scripts all feed the same state; the game reads only names.
#pragma once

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
  // Went down since the previous fixed step (for readers in fixedUpdate).
  static bool getButtonDownFixed(const std::string& name);
  // Axis value in [-1, 1].
  static float getAxis(const std::string& name);
  // Sets an axis back to 0 (e.g. the look axes after a camera snap).
  static void resetAxis(const std::string& name);

  // Sources. A source holds a button or sets an axis until it lets go; the state the game reads is the
  // union of all sources (a button is held if any source holds it; the axis of largest magnitude wins).
  enum class Source { Touch, Keyboard, Mouse, Controller, Script, Count };
  static void setButton(Source s, const std::string& name, bool held);
  // One-frame press: down this frame, up the next.
  static void pressButton(Source s, const std::string& name);
  static void setAxis(Source s, const std::string& name, float value);
  static void releaseAll(Source s);

  // Called by the engine once per frame before anything reads input / after each fixed step.
  static void beginFrame();
  static void endFixedStep();
  static void reset();  // forget every source and state (scene tests)

  // Every name the game's controls use, for the help panel and the dump.
  static std::vector<std::string> knownButtons();
  static std::vector<std::string> knownAxes();
};

}  // namespace sky
