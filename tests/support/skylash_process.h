// Running the real skylash executable from tests: without a shell, in a scratch folder, output captured.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sky::test {

struct ProcessResult {
  int code = -1;  // exit code, -1 when it did not exit normally
  std::string out;
  std::string err;
};

// The binary under test: $SKY_SKYLASH_BIN, else the build folder's skylash.
std::string skylashBin();
std::string readFile(const std::filesystem::path& p);
// Runs skylash with `args` in `workDir` (relative paths land there); `env` adds NAME=VALUE pairs.
// Stdout and stderr go to files in workDir and come back in the result.
ProcessResult runSkylash(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                         const std::vector<std::pair<std::string, std::string>>& env = {});
// Copies the navigation cache this build's gameplay runs share into the data folder `home`, when there is
// one, so that a run does not build the city's mesh again.
void seedNavigationCache(const std::filesystem::path& home);
// A new player's data folder `dir`/home, seeded with the navigation cache (a play's coins and unlocks
// would change the next play).
void freshHome(const std::filesystem::path& dir);
// An empty scratch folder for one run of skylash, "skylash-<name>-<pid>" below the temporary folder, with
// a fresh home (freshHome).
std::filesystem::path scratchFolder(const std::string& name);
// The environment of a run that opens a window or takes pictures: SDL's offscreen video (Mesa's software GL
// is enough), no sound device, and no leak report for the system's GL and sound libraries.
// `quietLog` also silences the game's log.
std::vector<std::pair<std::string, std::string>> windowEnv(bool quietLog = false);

}  // namespace sky::test
