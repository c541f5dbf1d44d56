// The windowed game.
#pragma once

#include "app/options.h"

namespace sky::app {

// Opens the window and runs the game until it is closed; returns the exit code.
int runWindowedGame(const AppOptions& options);

}  // namespace sky::app
