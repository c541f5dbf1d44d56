// Data problems and scene builders: what game code needs to add generated content (the city) to a scene
// that names it in its "builders" list, and to report problems in its parameters the way the loader
// reports every data problem (the file, the JSON path, the reason).
#pragma once

#include "platform/scene.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace sky::scenedata {

using Json = nlohmann::json;

struct DataError {
  std::string file;    // the file as it was opened
  std::string path;    // JSON pointer to the offending value; for malformed JSON the position reached
  std::string reason;
  int line = 0;        // malformed JSON only: where parsing stopped (1-based)
  int column = 0;
  // "file: /objects/3/fields/speed: reason" (with ":line:column" after the file for malformed JSON).
  std::string text() const;
  bool operator==(const DataError& o) const {
    return file == o.file && path == o.path && reason == o.reason && line == o.line && column == o.column;
  }
};

// Collects problems for one file under a base JSON path. Copies share the same list.
class DataErrors {
 public:
  DataErrors(std::string file, std::vector<DataError>& sink, std::string basePath = "")
      : file_(std::move(file)), base_(std::move(basePath)), sink_(&sink) {}
  // `path` is relative to the base ("/speed" under "/fields" gives "/fields/speed").
  void add(const std::string& path, std::string reason) const;
  // A view whose base is this one's base + `path`.
  DataErrors at(const std::string& path) const { return DataErrors(file_, *sink_, base_ + path); }
  const std::string& file() const { return file_; }
  const std::string& basePath() const { return base_; }
  size_t count() const { return sink_->size(); }

 private:
  std::string file_;
  std::string base_;
  std::vector<DataError>* sink_;
};

// Parses JSON text; on failure adds one error with the line, column and the JSON path reached.
bool parseJsonText(const std::string& file, const std::string& text, Json& out, std::vector<DataError>& errors);

// Escapes a key for a JSON pointer ("~" -> "~0", "/" -> "~1").
std::string pointerKey(const std::string& key);

// ---- Builders: code that adds generated content (the city) to a scene that names it ----------------------

struct SceneBuilder {
  // Checks the parameters before anything is built; problems go to `errors` (paths below "params").
  // Optional: without it any parameters are accepted.
  std::function<void(const Json& params, const DataErrors& errors)> check;
  // Adds the content. Runs inside the scene's construction scope, after the scene's own objects exist and
  // their fields are set. Problems it still finds are logged with the file and path.
  std::function<void(World& world, const Json& params, const DataErrors& errors)> build;
};

class SceneBuilders {
 public:
  static void add(const std::string& name, SceneBuilder builder);
  static const SceneBuilder* find(const std::string& name);
  static std::vector<std::string> names();
  static void remove(const std::string& name);  // tests
};

// Registers a builder from a static initialiser:
//   static const scenedata::RegisterBuilder city("City", {checkCityParams, buildCity});
struct RegisterBuilder {
  RegisterBuilder(const std::string& name, SceneBuilder builder) { SceneBuilders::add(name, std::move(builder)); }
};

}  // namespace sky::scenedata
