// The scene and template providers that read data files, the builder registry, and checking a whole data
// folder.
#include "platform/physics.h"
#include "platform/scene/data/desc.h"
#include "platform/scene/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <system_error>

namespace sky::scenedata {

namespace fs = std::filesystem;

namespace {
std::map<std::string, SceneBuilder>& builders() {
  // Being a local static, the map is made on the first call, so a builder can be added during
  // static initialisation in whatever order source files run.
  static std::map<std::string, SceneBuilder> b;
  return b;
}

// Scene and template names are file names without folders.
bool plainName(const std::string& name) {
  // The name becomes part of a file path, so separators and dot names are refused to keep the
  // lookup inside its folder: "../Hero" fails on the slash. An embedded null would cut the path
  // short in system calls.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}
}  // namespace

// Adding a name again replaces its builder.
void SceneBuilders::add(const std::string& name, SceneBuilder builder) { builders()[name] = std::move(builder); }
// The pointer goes straight into the map. Adding other names leaves it valid, but removing this
// one makes it dangle.
const SceneBuilder* SceneBuilders::find(const std::string& name) {
  auto it = builders().find(name);
  return it == builders().end() ? nullptr : &it->second;
}
std::vector<std::string> SceneBuilders::names() {
  std::vector<std::string> out;
  for (auto& [n, b] : builders()) out.push_back(n);
  return out;
}
void SceneBuilders::remove(const std::string& name) { builders().erase(name); }

void installProviders() {
  SceneManager::addProvider([](const std::string& name, SceneBuild& build, std::string& error) {
    const std::string& root = Application::dataRoot();
    if (!plainName(name)) {
      error = fmt::format("'{}' is not a scene name", name);
      return false;
    }
    const std::string file = sceneFile(root, name);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
      error = "no file " + file;
      return false;
    }
    std::vector<DataError> errors;
    auto desc = loadScene(root, name, errors);
    if (!desc) {
      error = joinErrors(errors);
      return false;
    }
    // The lambda shares ownership of the checked description, so it outlives this call. The file
    // is not read again when the build runs.
    build = [desc](World& w) { buildScene(w, *desc); };
    return true;
  });
  Templates::addProvider([](const std::string& name, TemplateBuild& build, std::string& error) {
    const std::string& root = Application::dataRoot();
    // Unlike the scene provider, this leaves `error` untouched when the name is unsuitable or the
    // file is absent; only a file that exists but fails to load sets it.
    if (!plainName(name)) return false;
    const std::string file = templateFile(root, name);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;  // perhaps another provider has it
    std::vector<DataError> errors;
    auto desc = loadTemplate(root, name, errors);
    if (!desc) {
      error = joinErrors(errors);
      return false;
    }
    build = [desc](World& w) { return buildTemplate(w, *desc); };
    return true;
  });
}

CheckReport checkDataRoot(const std::string& dataRoot) {
  CheckReport report;
  // A missing folder gives an empty list. Sorting keeps the report's order independent of how the
  // file system lists entries.
  auto names = [&](const char* folder) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path dir = fs::path(dataRoot) / folder;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto& e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".json" && e.is_regular_file(ec)) out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  std::error_code ec;
  if (!fs::is_directory(dataRoot, ec)) {
    DataErrors(dataRoot, report.errors).add("", "no such data folder");
    return report;
  }
  // Scenes name layers by the folder's layers.json, so it is checked and its names are used first.
  const std::string layersFile = (fs::path(dataRoot) / "layers.json").string();
  if (fs::is_regular_file(layersFile, ec)) {
    LayerConfig layers;
    // The reason may start with the file's path, which DataErrors already receives, so that prefix
    // is cut. For "d/layers.json: bad" the path is 13 characters and ": " adds 2, leaving "bad".
    std::string why;
    if (Physics::parseLayerConfig(layersFile, layers, why))
      Physics::setLayerConfig(layers);
    else
      DataErrors(layersFile, report.errors)
          .add("", why.substr(why.rfind(layersFile + ": ", 0) == 0 ? layersFile.size() + 2 : 0));
  }
  auto scenes = names("scenes");
  auto templates = names("templates");
  if (scenes.empty() && templates.empty()) {
    DataErrors(dataRoot, report.errors).add("", "the folder has no scenes/*.json or templates/*.json");
    return report;
  }
  for (auto& n : templates) {
    // Only the errors matter here; the loaded template is dropped. Each load gets its own list,
    // and merging skips problems already reported.
    std::vector<DataError> errs;
    loadTemplate(dataRoot, n, errs);
    ++report.templates;
    for (auto& e : errs)
      if (std::find(report.errors.begin(), report.errors.end(), e) == report.errors.end()) report.errors.push_back(e);
  }
  for (auto& n : scenes) {
    std::vector<DataError> errs;
    loadScene(dataRoot, n, errs);
    // Counts scenes tried, including those that failed to load.
    ++report.scenes;
    for (auto& e : errs)
      if (std::find(report.errors.begin(), report.errors.end(), e) == report.errors.end()) report.errors.push_back(e);
  }
  return report;
}

}  // namespace sky::scenedata
