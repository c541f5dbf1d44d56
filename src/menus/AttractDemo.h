// The main menu's demo (its attract mode): after a while without input the menu asks for one, and the
// app runs it between frames. The story level is played by the player bot (bot/PlayerBot.h) under a
// "DEMO" label, on a throw-away copy of the settings store and of the shared state, and sends no
// analytics events: the player's progress, coins and settings are as they were when it ends, and the
// analytics log holds only the player's own play. Any input ends it, and so does the end of the level
// or a time limit; then the main menu is back.
#pragma once

#include "platform/scene.h"

#include <cstdint>

namespace sky {

class AttractDemo {
 public:
  AttractDemo() = delete;

  // The main menu asks for a demo of `level` played with `hero`; it starts before the next frame.
  static void request(int level, int hero);
  static bool running();
  // Off while a play is recorded or replayed or the bot plays it anyway (they must not be interrupted).
  static void setAllowed(bool allowed);

  // Between frames, before the frame about to run: starts a requested demo, ends a running one on input
  // (anything from outside the frames but the demo's own bot), at the level's end or after kMaxSeconds,
  // and lets the bot play it otherwise.
  static void beforeFrame(World& world);

  // A demo ends this long after its level is won or lost, and after this long at most.
  static constexpr double kAfterTheEnd = 2.5;
  static constexpr double kMaxSeconds = 100;
  // The scene it returns to, and the label's template.
  static constexpr const char* kMenuScene = "MainMenu";
  static constexpr const char* kLabelTemplate = "DemoLabel";
};

}  // namespace sky
