// Runner scripts: timed input and actions, read from JSON {"steps": [{"at": 1.0, "press": "grab"}, ...]}.
// docs/runner.md describes every action.
#pragma once

#include "platform/math.h"
#include "platform/scene/data/scene_data.h"

#include <string>
#include <vector>

namespace sky::runner {

using scenedata::DataError;
using scenedata::Json;

struct ScriptStep {
  enum class Kind { Press, Hold, Axis, Click, Call, Set, Move, Dump, Screenshot };
  Kind kind = Kind::Press;
  int index = 0;          // position in the file, for messages
  double at = 0;          // unscaled seconds from the start
  double duration = -1;   // "for": hold / axis; negative = until the end of the run
  std::string target;     // button, axis, click/call/move target, dump/screenshot file
  float value = 0;        // axis value
  Json arg;               // call argument (null when none)
  Json assignments;       // set: {"Name.member": value, ...}
  Vec3 to{0};             // move
  int size[2] = {1280, 720};  // screenshot: picture size in pixels
};

const char* stepKindName(ScriptStep::Kind k);

struct Script {
  std::vector<ScriptStep> steps;  // in file order
};

// Reads a script; false with every problem in `errors` (file and JSON path as for scene files).
bool parseScript(const std::string& file, const std::string& text, Script& out, std::vector<DataError>& errors);
bool loadScript(const std::string& file, Script& out, std::vector<DataError>& errors);

// What the runner does at a moment: a step's start, or the end of a hold or axis step.
struct TimelineEvent {
  double at = 0;
  bool release = false;   // the end of a hold (button up) or an axis step (back to 0)
  const ScriptStep* step = nullptr;
};
// Every event in time order; events at the same time keep file order, releases before starts.
std::vector<TimelineEvent> timeline(const Script& s);

}  // namespace sky::runner
