// The tests' own guard of the app-wide state (tests/support/app_state.h): every change is named, and
// KeepAppState puts each one back, so a test that leaves one is caught and the next test never sees it.
#include "platform/scene.h"
#include "support/app_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace sky::test {
namespace {

struct StateCase {
  const char* name;
  std::function<void()> change;
  const char* named;  // the start of the one line that reports it
};

class AppStateGuard : public ::testing::TestWithParam<StateCase> {};

const std::string kElsewhere = (std::filesystem::temp_directory_path() / "skylash-app-state-elsewhere").string();

TEST_P(AppStateGuard, EachChangeIsNamedAndPutBack) {
  const AppState start = AppState::now();
  {
    KeepAppState keep;
    GetParam().change();
    const std::vector<std::string> changes = AppState::now().changesSince(start);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].rfind(GetParam().named, 0), 0u) << changes[0];
  }
  EXPECT_TRUE(AppState::now().changesSince(start).empty());
  EXPECT_EQ(Application::dataRoot(), start.dataRoot);
  std::filesystem::remove_all(kElsewhere);  // the player's folder is made when it is set
}

INSTANTIATE_TEST_SUITE_P(
    Everything, AppStateGuard,
    ::testing::Values(
        StateCase{"DataRoot", [] { Application::setDataRoot(kElsewhere); }, "the game's data folder"},
        StateCase{"PlayerFolder", [] { Application::setPersistentDataPath(kElsewhere); }, "the player's data folder"},
        StateCase{"FrameRate", [] { Application::setTargetFrameRate(Application::targetFrameRate() + 7); },
                  "the frame-rate cap"},
        StateCase{"Headless", [] { Application::setHeadless(!Application::headless()); }, "headless"},
        StateCase{"Quit", [] { Application::quit(); }, "the quit request"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace sky::test
