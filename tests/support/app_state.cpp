/*
 * Takes a snapshot of the Application settings, compares two snapshots and writes one back. When a
 * test ends, the listener compares the present state with the snapshot from the test's start. On a
 * difference it fails the test and then restores, so the next test is not blamed for the same
 * change.
 */
#include "support/app_state.h"

#include "platform/scene.h"

namespace sky::test {

AppState AppState::now() {
  AppState s;
  s.dataRoot = Application::dataRoot();
  s.persistentDataPath = Application::persistentDataPath();
  s.targetFrameRate = Application::targetFrameRate();
  s.headless = Application::headless();
  s.quitRequested = Application::quitRequested();
  return s;
}

void AppState::restore() const {
  Application::setDataRoot(dataRoot);
  Application::setPersistentDataPath(persistentDataPath);
  Application::setTargetFrameRate(targetFrameRate);
  Application::setHeadless(headless);
  if (quitRequested) Application::quit();
  else Application::clearQuit();
}

std::vector<std::string> AppState::changesSince(const AppState& before) const {
  std::vector<std::string> out;
  auto text = [&](const char* what, const std::string& now, const std::string& was) {
    // Equal values add nothing. A cap that went from -1 to 60 gives "the frame-rate cap is '60'
    // (was '-1')".
    if (now != was) out.push_back(std::string(what) + " is '" + now + "' (was '" + was + "')");
  };
  text("the game's data folder", dataRoot, before.dataRoot);
  text("the player's data folder", persistentDataPath, before.persistentDataPath);
  text("the frame-rate cap", std::to_string(targetFrameRate), std::to_string(before.targetFrameRate));
  text("headless", headless ? "yes" : "no", before.headless ? "yes" : "no");
  text("the quit request", quitRequested ? "set" : "clear", before.quitRequested ? "set" : "clear");
  return out;
}

void AppStateCheck::OnTestEnd(const ::testing::TestInfo&) {
  // The present state is the receiver, so "is" shows the value now and "was" the one before.
  const std::vector<std::string> changes = AppState::now().changesSince(before_);
  if (changes.empty()) return;
  std::string all;
  for (const std::string& c : changes) all += "\n  " + c;
  ADD_FAILURE() << "the test left the app-wide state changed (keep it with sky::test::KeepAppState):" << all;
  before_.restore();
}

}  // namespace sky::test
