#include "state/Timer.h"

#include "gameplay/GamePlayManager.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

#include <fmt/format.h>

#include <cmath>

namespace sky {

void Timer::reflect(Reflector<Timer>& r) {
  r.field("timeLeft", &Timer::timeLeft);
  r.field("stop", &Timer::stop);
  r.field("gpm", &Timer::gpm);
  r.field("minutes", &Timer::minutes);
  r.field("seconds", &Timer::seconds);
  r.field("text", &Timer::text);
  r.bind("startTimer", &Timer::startTimer);
}
SKY_REGISTER(Timer)

float Timer::levelLimit(int level) {
  switch (level) {
    case 1: case 2: return 120;
    case 3: case 4: case 5: return 150;
    case 6: return 180;
    case 7: case 8: case 9: return 240;
    case 10: return 200;
    case 11: return 300;
    case 12: return 360;
    default: return 300;
  }
}

std::string Timer::format(float minutes, float seconds) {
  // Halves round away from zero, as the display format does.
  // Adding 0 turns a negative zero into a plain one.
  return fmt::format("{:.0f}:{:02.0f}", std::round(minutes) + 0.0f, std::round(seconds) + 0.0f);
}

void Timer::onEnable() {
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
  if (limitTaken_) return;
  limitTaken_ = true;
  startTimer(levelLimit(GameConstants::activeLevel));
}

void Timer::startTimer(float from) {
  stop = false;
  timeLeft = from;
  countdownStep();
  // The display routine rewrites the text five times a second until the timer stops.
  startRoutine([this]() -> float {
    if (stop) return -1;
    showTime();
    return 0.2f;
  });
}

void Timer::update() { countdownStep(); }

void Timer::countdownStep() {
  if (stop) return;
  timeLeft -= Time::deltaTime();
  minutes = std::floor(timeLeft / 60.0f);
  // The remainder keeps the sign of timeLeft; the seconds are capped at 59 before rounding.
  seconds = std::min(std::fmod(timeLeft, 60.0f), 59.0f);
  if (minutes < 0) {
    stop = true;
    minutes = 0;
    seconds = 0;
  }
  showTime();
  if (timeLeft <= 1 && gpm) gpm->GameOver();
}

void Timer::showTime() {
  if (text) text->setText(format(minutes, seconds));
}

}  // namespace sky
