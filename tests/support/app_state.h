// The process's app-wide state that a test may change and must put back (the game's data folder, the
// player's data folder, the frame-rate cap, the headless and quit flags), so that tests run one after
// another in one process pass as they do alone.
#pragma once

#include "platform/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sky::test {

struct AppState {
  std::string dataRoot;
  std::string persistentDataPath;
  int targetFrameRate = -1;
  bool headless = false;
  bool quitRequested = false;

  static AppState now();
  void restore() const;
  // What differs from `before`, one line each ("the data root is 'a' (was 'b')"); empty when alike.
  std::vector<std::string> changesSince(const AppState& before) const;
};

// Puts the app-wide state back as it was when it was made: a member of a fixture that changes it (made
// before SetUp runs), or a local at the top of a test. The layer set-up, which the first world with
// physics reads from the data folder of the moment, is read from the game's own data here first, so a
// test that points the data folder elsewhere never leaves the process with its layers.
class KeepAppState {
 public:
  KeepAppState() : saved_(AppState::now()), layers_(Physics::layerConfig()) {}
  ~KeepAppState() {
    saved_.restore();
    Physics::setLayerConfig(layers_);
  }
  KeepAppState(const KeepAppState&) = delete;
  KeepAppState& operator=(const KeepAppState&) = delete;

 private:
  AppState saved_;
  LayerConfig layers_;
};

// A listener that fails a test which ends with the app-wide state other than it found it, saying what it
// left, and puts it back so that the tests after it are not decided by it.
class AppStateCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { before_ = AppState::now(); }
  void OnTestEnd(const ::testing::TestInfo&) override;

 private:
  AppState before_;
};

}  // namespace sky::test
