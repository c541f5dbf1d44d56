// Scene and template data files: data/scenes/<Name>.json and data/templates/<Name>.json.
//
// A file is read, parsed and checked completely before anything is built, so a bad file changes nothing.
// Every problem found is reported (not just the first) with the file, the JSON path
// ("/objects/3/components/1/fields/speed") and the reason.
//
// Object:    {"name": "Hero", "tag": "Player", "layer": 8 | "UI", "active": true,
//             "transform": {"position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z]},
//             "components": [{"type": "Spinner", "enabled": true, "fields": {"speed": 90}}],
//             "children": [ ...objects... ]}
//            An object may instead copy a template: {"template": "Brawler", "name": ..., "transform": ...};
//            what it gives beside "template" overrides or adds to the copy. "overrides" sets fields of the
//            copy's own components: {"": {"Panel": {"color": "#ff0000"}}, "Label": {"Text": {"text": "Go"}}}
//            (paths inside the copy, "" its root; the first component of that type there), each checked
//            like any other field.
// Scene:     {"objects": [ ...objects... ], "builders": [{"name": "City", "params": {...}}]}
// Template:  one object; its name defaults to the template's name.
//
// Field values by kind: bool, integer, number, string; vectors as arrays of 2, 3 or 4 numbers; colours as
// [r, g, b(, a)] or "#rrggbb(aa)"; rotations as [x, y, z] Euler degrees or [x, y, z, w]; enums by value
// name; lists as arrays; object and component references as paths from the scene root ("Canvas/Pause")
// or null; template references by name or null; UI bindings as
// {"target": "Canvas/Menu", "op": "onPlay", "arg": 3} (arg optional).
// In a template, paths start at the template's own root object.
#pragma once

#include "platform/scene/world.h"
#include "platform/scene_builders.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sky::scenedata {

// ---- Loading ------------------------------------------------------------------------------------------

class SceneDesc;     // a checked scene, ready to build
class TemplateDesc;  // a checked template, ready to spawn

// Where files are read from: <dataRoot>/scenes and <dataRoot>/templates.
std::string sceneFile(const std::string& dataRoot, const std::string& name);
std::string templateFile(const std::string& dataRoot, const std::string& name);

// Reads and checks a scene file. nullptr when it has problems; every problem is in `errors`.
std::shared_ptr<const SceneDesc> loadScene(const std::string& dataRoot, const std::string& name,
                                           std::vector<DataError>& errors);
// The same from text (the file name is only used in messages).
std::shared_ptr<const SceneDesc> parseScene(const std::string& dataRoot, const std::string& file,
                                            const std::string& text, std::vector<DataError>& errors);
std::shared_ptr<const TemplateDesc> loadTemplate(const std::string& dataRoot, const std::string& name,
                                                 std::vector<DataError>& errors);
std::shared_ptr<const TemplateDesc> parseTemplate(const std::string& dataRoot, const std::string& name,
                                                  const std::string& file, const std::string& text,
                                                  std::vector<DataError>& errors);

// Builds a checked scene into `world` (inside a construction scope: awake runs after fields are set).
void buildScene(World& world, const SceneDesc& scene);
// Builds a checked template at the root of `world` and returns its root object.
GameObject* buildTemplate(World& world, const TemplateDesc& t);

// Registers the scene and template providers that read Application::dataRoot() at the time of each load.
// Call once at start-up (and again after SceneManager/Templates::clearRegistry in tests).
void installProviders();

// Joins problems into one text, one per line.
std::string joinErrors(const std::vector<DataError>& errors);

// ---- Checking a whole data folder -----------------------------------------------------------------------

struct CheckReport {
  int scenes = 0;
  int templates = 0;
  std::vector<DataError> errors;
};
// Reads and checks every scenes/*.json and templates/*.json under `dataRoot`.
CheckReport checkDataRoot(const std::string& dataRoot);

}  // namespace sky::scenedata
