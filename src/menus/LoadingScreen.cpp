/*
 * Turns unscaled time since the panel was enabled into a bar fill and a percentage, refreshed on
 * enable and on each update.
 */
#include "menus/LoadingScreen.h"

#include "platform/ui.h"

#include <algorithm>
#include <cmath>

namespace sky {

void LoadingScreen::reflect(Reflector<LoadingScreen>& r) {
  r.field("bar", &LoadingScreen::bar);
  r.field("label", &LoadingScreen::label);
  r.field("expectedSeconds", &LoadingScreen::expectedSeconds);
}
SKY_REGISTER(LoadingScreen)

void LoadingScreen::onEnable() {
  shownAt_ = Time::unscaledTime();
  update();
}

float LoadingScreen::progress() const {
  if (expectedSeconds <= 0) return 0.9f;
  // With expectedSeconds at 2.5, one second after showing gives 0.4 * 0.9 = 0.36, so the label
  // reads 36%.
  return std::clamp((Time::unscaledTime() - shownAt_) / expectedSeconds, 0.0f, 1.0f) * 0.9f;
}

void LoadingScreen::update() {
  const float p = progress();
  if (bar) bar->setFillAmount(p);
  if (label) label->setText("Loading " + std::to_string(static_cast<int>(std::lround(p * 100))) + "%");
}

}  // namespace sky
