// Animator controllers as data files: <dataRoot>/animators/<Name>.json, one controller per file.
//
//   {"parameters": ["bool:IsGrounded=true", "float:Forward", "trigger:punchL"],
//    "poses": [{"if": "isDead", "pose": "death"}, {"if": "Stage", "above": 2, "pose": "guard"}],
//    "actions": [{"trigger": "punchL", "pose": "punchL", "seconds": 0.4},
//                {"rise": "isImpact", "pose": "hit", "seconds": 0.4}],
//    "speedParameter": "Forward", "walkParameter": "walk", "groundedParameter": "IsGrounded",
//    "verticalSpeedParameter": "Jump", "speedFromMotion": true}
//
// Parameters are "type:name" with an optional "=value" default (bool, float, int, trigger). A pose rule
// holds while its parameter is true, or with "is": false while it is false, or when a number is
// "above", "below" or "equals" a value; the first rule that holds wins. Every parameter a rule names
// must be declared and every pose must exist. Problems carry the file, the JSON path and the reason.
#pragma once

#include "platform/animation/animator.h"
#include "platform/scene/data/scene_data.h"

#include <string>
#include <vector>

namespace sky::animdata {

using scenedata::DataError;

std::string controllerFile(const std::string& dataRoot, const std::string& name);

// Reads one controller from JSON text (named `name`). False, with every problem in `errors`, when the
// text is not a valid controller.
bool parseController(const std::string& name, const std::string& file, const std::string& text,
                     AnimatorController& out, std::vector<DataError>& errors);

// Reads <dataRoot>/animators/<name>.json.
bool loadController(const std::string& dataRoot, const std::string& name, AnimatorController& out,
                    std::vector<DataError>& errors);

// Reads and checks every animators/*.json under `dataRoot`, defining each valid one. Returns how many
// files were read; a folder without animators reads none.
int loadControllers(const std::string& dataRoot, std::vector<DataError>& errors);

}  // namespace sky::animdata
