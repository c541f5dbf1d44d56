// The main of every test executable: before any test runs, the player's data folder is pointed at a
// scratch folder of the build, so that a test started by hand (or by ctest directly) never creates or
// touches the real one under the home folder. A folder given by whoever starts the tests is kept.
// Every test must leave the app-wide state as it found it (support/app_state.h checks it).
#include "support/app_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  const std::filesystem::path home = std::filesystem::path(SKY_BINARY_DIR) / "test-data-home";
  if (!std::getenv("SKYLASH_DATA_DIR")) setenv("SKYLASH_DATA_DIR", home.string().c_str(), 1);
  // Also for code that looks at the XDG folder itself.
  setenv("XDG_DATA_HOME", (home / "xdg").string().c_str(), 0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new sky::test::AppStateCheck);
  return RUN_ALL_TESTS();
}
