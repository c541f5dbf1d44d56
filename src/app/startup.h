// What both the windowed game and the headless runner do before the first frame.
#pragma once

#include "app/options.h"
#include "platform/scene.h"

#include <string>

namespace sky::app {

// Writes --mode, --level, --hero, --power and --car into GameConstants, as the menus would, and keeps
// --consent as the answer for the privacy panel.
bool applyChoices(const AppOptions& o, std::string& error);
// Loads the first scene into `world`; false with the reason when it cannot be made. A --consent answer
// that no privacy panel of that scene will take starts the advert service at once.
bool loadFirstScene(World& world, const std::string& scene, std::string& error);

}  // namespace sky::app
