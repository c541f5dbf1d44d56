// A mission countdown on a heads-up text ("2:05"): a story level's time limit, taken from the level
// number when the timer's object first becomes active, or a side job's limit given by startTimer. When
// one second or less is left it asks the gameplay controller for a game over.
//
// The limit is taken in the first onEnable (not in start, a frame later), so that a side job that
// switches its timer on and calls startTimer at once keeps its own limit.
#pragma once

#include "platform/scene.h"

#include <string>

namespace sky {

class GamePlayManager;
class Text;

class Timer : public Behaviour {
  SKY_TYPE(Timer, Behaviour)

  float timeLeft = 300;  // seconds
  bool stop = false;     // stopped: the time ran out, or the job ended
  Ref<GamePlayManager> gpm;
  float minutes = 0;  // whole minutes left, as last computed
  float seconds = 0;  // seconds part, as last computed
  Ref<Text> text;

  // Runs from `from` seconds: clears stop, counts one step at once and starts the display routine.
  void startTimer(float from);

  // The time limit of a story level, seconds.
  static float levelLimit(int level);
  // "{minutes}:{seconds:00}" with both rounded to whole numbers.
  static std::string format(float minutes, float seconds);

  void onEnable() override;
  void update() override;

 private:
  bool limitTaken_ = false;  // the level limit is taken once, when the object first becomes active
  void countdownStep();
  void showTime();
};

}  // namespace sky
