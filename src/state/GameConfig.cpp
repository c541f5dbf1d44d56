/*
 * Reads the app's configuration from JSON into a GameConfig and holds the current one for the
 * program. load turns a file into text and passes it to parse, which starts from the built-in
 * values and overwrites only the fields it can read, so both return a usable configuration even on
 * failure. Neither changes the shared instance; that takes a separate call to setCurrent.
 */
#include "state/GameConfig.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/scene.h"

namespace sky {
namespace {

using Json = nlohmann::json;

// Copies a text field when present; logs and keeps the built-in value when it is not a text.
void readText(const Json& section, const char* sectionName, const char* field, std::string& out,
              const std::string& origin) {
  auto it = section.find(field);
  if (it == section.end()) {
    Log::warningf("Config {}: {}.{} is missing; using the built-in value", origin, sectionName, field);
    return;
  }
  // Only the type is checked, so an empty text is accepted and replaces the built-in value.
  if (!it->is_string()) {
    Log::errorf("Config {}: {}.{} must be a text; using the built-in value", origin, sectionName, field);
    return;
  }
  out = it->get<std::string>();
}

// Finds a top-level object, or returns null after logging so that the caller skips the whole
// section. The pointer refers into root and is valid only while root lives.
const Json* section(const Json& root, const char* name, const std::string& origin) {
  auto it = root.find(name);
  if (it == root.end()) {
    Log::warningf("Config {}: section \"{}\" is missing; using the built-in values", origin, name);
    return nullptr;
  }
  if (!it->is_object()) {
    Log::errorf("Config {}: \"{}\" must be an object; using the built-in values", origin, name);
    return nullptr;
  }
  return &*it;
}

GameConfig& currentConfig() {
  // Built on first use, so current() gives the built-in values even when it is called before any
  // setCurrent.
  static GameConfig config;
  return config;
}

}  // namespace

GameConfig GameConfig::parse(const std::string& text, const std::string& origin) {
  GameConfig config;
  // The false turns exceptions off: malformed text yields a discarded value, which the next check
  // catches.
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    Log::errorf("Config {} is not valid JSON; using the built-in store links and advert identifiers", origin);
    return config;
  }
  if (!root.is_object()) {
    Log::errorf("Config {}: the top level must be an object; using the built-in values", origin);
    return config;
  }
  if (const Json* store = section(root, "store", origin)) {
    readText(*store, "store", "packageName", config.packageName, origin);
    readText(*store, "store", "moreAppsLink", config.moreAppsLink, origin);
    readText(*store, "store", "appDetailsLinkPrefix", config.appDetailsLinkPrefix, origin);
  }
  if (const Json* ads = section(root, "ads", origin)) {
    readText(*ads, "ads", "androidGameId", config.androidGameId, origin);
    readText(*ads, "ads", "iosGameId", config.iosGameId, origin);
    auto it = ads->find("placements");
    // An absent "placements" keeps the built-in map without a log line, unlike the missing text
    // fields above.
    if (it != ads->end()) {
      if (!it->is_object()) {
        Log::errorf("Config {}: ads.placements must be an object; using the built-in values", origin);
      } else {
        // Entries are merged into the built-in map. A file that lists only "pause" replaces that
        // identifier and keeps the other seven; a name not yet in the map is added.
        for (auto& [name, id] : it->items()) {
          if (id.is_string())
            config.adPlacements[name] = id.get<std::string>();
          else
            Log::errorf("Config {}: ads.placements.{} must be a text; using the built-in value", origin,
                        name);
        }
      }
    }
  }
  return config;
}

GameConfig GameConfig::load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::errorf("Config {} cannot be read; using the built-in store links and advert identifiers", file);
    return GameConfig{};
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    Log::errorf("Config {} cannot be read; using the built-in store links and advert identifiers", file);
    return GameConfig{};
  }
  return parse(text.str(), file);
}

const GameConfig& GameConfig::current() {
  return currentConfig();
}

// Assigns into the one shared object, so references obtained earlier from current() stay valid and
// show the new values.
void GameConfig::setCurrent(GameConfig config) {
  currentConfig() = std::move(config);
}

}  // namespace sky
