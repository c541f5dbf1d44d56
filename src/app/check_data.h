// skylash --check-data [DIR]: reads and checks every scene and template, reports every problem.
#pragma once

#include <string>

namespace sky::app {

// Prints each problem on its own line and a summary; returns 0 when the data is clean, 2 otherwise.
int runCheckData(const std::string& dataRoot);

}  // namespace sky::app
