// The windowed game.
#pragma once

#include "app/options.h"

namespace sky::app {

// The windowed game's log in the player's data folder (older runs kept as skylash.log.1 to .3).
constexpr const char* kLogFileName = "skylash.log";

// Opens the window and runs the game until it is closed; returns the exit code.
int runWindowedGame(const AppOptions& options);

}  // namespace sky::app
