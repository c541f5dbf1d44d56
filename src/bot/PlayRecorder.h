// --record: gathers the input events reported from outside the frames (Input::setObserver) and the
// play's fingerprints after every frame, and writes them as a replay file (bot/ReplayFile.h).
#pragma once

#include "bot/PlayCheck.h"
#include "bot/ReplayFile.h"

#include <string>

namespace sky::bot {

class PlayRecorder {
 public:
  // Starts observing input; `header` holds what the play starts from.
  void begin(ReplayFile header);
  // The events gathered since the last frame came before this one (of `dt` seconds).
  void beforeFrame(float dt);
  // Takes the frame's fingerprints.
  void afterFrame(World& world);
  // Stops observing and writes the file.
  bool finish(const std::string& file, std::string& error);
  ~PlayRecorder();

 private:
  ReplayFile file_;
  PlayCheck check_;
  std::vector<Input::Event> pending_;
  int lastScreenW_ = 0, lastScreenH_ = 0;
  bool observing_ = false;
};

}  // namespace sky::bot
