// Scenario scripts played through the real headless runner: a scratch data folder seeded with the
// navigation cache the build made (so the city's mesh is not built again), the run, and its final dump.
#pragma once

#include "support/runner_dump.h"
#include "support/skylash_process.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sky::test {

struct ScenarioRun {
  ProcessResult process;
  RunnerDump dump;
  bool dumped = false;  // the final dump was written and read back
  std::map<std::string, RunnerDump> dumps;  // the script's own dump steps, by file name, read back
};

// Plays `script` (a path) in the free mode or a story level as `args` say (for example
// {"--mode", "1", "--seconds", "30", "--seed", "3"}), in its own folder below the temporary one, which
// is removed afterwards.
ScenarioRun runScenario(const std::string& name, const std::string& script, const std::vector<std::string>& args);

// The steps of `script` that are not player input (press, hold, axis), as "/steps/N: KEY"; empty when the
// scenario plays as a player would. Dumps and pictures only look, so they pass.
std::vector<std::string> nonInputSteps(const std::string& script);

}  // namespace sky::test
