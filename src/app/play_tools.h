// --autoplay, --record and --replay around the frame loop of the runner and the window: the player bot
// (bot/PlayerBot.h) before each frame, the recorder's input and fingerprints, and a replay's input and
// its comparison with the recording.
#pragma once

#include "app/options.h"
#include "app/script.h"
#include "bot/PlayRecorder.h"
#include "bot/PlayReplayer.h"
#include "bot/PlayerBot.h"

#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace sky::app {

// Exit code of a replay whose play parted from the recording.
constexpr int kExitReplayParted = 3;

class PlayTools {
 public:
  // Before anything else: a replay reads its file and takes the scene, choices, seed and frame time it
  // holds into `o`, and a data folder of its own unless one was given.
  bool prepare(AppOptions& o, std::string& error);
  // Before the choices are applied: a replay puts the recorded settings into the store; a recording
  // takes them.
  void beforeChoices();
  // After the first scene is loaded.
  void start(const AppOptions& o);
  // Around each frame (1 = the first).
  void beforeFrame(World& world, long long frame, float dt);
  void afterFrame(World& world, long long frame);
  // Writes the recording; returns the exit code the run ends with (0, or kExitReplayParted, or 2 when
  // the recording cannot be written) and prints what went wrong.
  int finish(World& world);

  // Headless autoplay ends a second after the level is won or lost.
  bool playEnded() const { return bot_ && bot_->finishedFor() >= 1.0; }
  bool replaying() const { return replayer_ != nullptr; }
  long long replayFrames() const;
  float replayDt(long long frame) const;

 private:
  std::unique_ptr<bot::PlayerBot> bot_;
  std::unique_ptr<bot::PlayRecorder> recorder_;
  std::unique_ptr<bot::PlayReplayer> replayer_;
  std::string recordFile_, replayFile_, report_, tempHome_;
  std::vector<SettingEntry> settings_;
};

// Checks how --autoplay, --record and --replay go with the other options, and fills in what they imply
// (a replay runs headless; the bot plays the gameplay scene's story mode unless told otherwise).
// Returns the reason when they clash, else nullptr.
const char* playToolClash(AppOptions& o, const CLI::App& cli);

// A script that a recording could not repeat (clicks, calls, sets and moves are not input): the reason.
bool scriptIsInputOnly(const runner::Script& script, const std::string& file, std::string& error);

}  // namespace sky::app
