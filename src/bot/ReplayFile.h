// A recorded play (--record / --replay): what it started from (scene, the player's choices, seed, frame
// time, the settings store, the build's data hash), every input event reported from outside the frames
// with the frame it came before, and the play's fingerprints frame by frame (bot/PlayCheck.h).
//
// The file is JSON: {"replay": 1, "scene", "mode", "level", "hero", "power", "car", "seed", "fps" (0 when
// each frame's time is listed in "dt"), "dataHash", "screen": [w, h], "settings": {KEY: VALUE},
// "frames", "input": [[FRAME, KIND, ...]], "names": [PATH, ...], "check": [[FRAME, NAME, HASH, ...]]}.
#pragma once

#include "bot/PlayCheck.h"
#include "platform/input.h"
#include "platform/settings_store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sky::bot {

struct ReplayFile {
  std::string scene = "GamePlay";
  int mode = 2, level = 1, hero = 1, power = 1, car = 1;
  uint64_t seed = 1;
  int fps = 30;            // 0: the frames' times are in `dt`
  std::vector<float> dt;   // per frame, when fps is 0 (a windowed play)
  std::string dataHash;
  int screenW = 1280, screenH = 720;
  std::vector<SettingEntry> settings;
  long long frames = 0;
  struct TimedEvent {
    long long frame;  // the event came before this frame (1 = the first)
    Input::Event event;
  };
  std::vector<TimedEvent> input;
  std::vector<std::string> names;
  struct CheckFrame {
    long long frame;
    std::vector<CheckChange> changes;
  };
  std::vector<CheckFrame> check;

  bool write(const std::string& file, std::string& error) const;
  // False with the reason (file, JSON path) when the file cannot be read or is not a replay.
  bool read(const std::string& file, std::string& error);
};

// A hash of every file under the data folder (scenes, templates, animators, configuration), so that a
// replay knows whether it plays on the data it was recorded with.
std::string dataHash(const std::string& dataRoot);

}  // namespace sky::bot
