// Layer names and the collision matrix from data/layers.json.
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/physics.h"

namespace sky {

// Gives the built-in layers. parseLayerConfig starts from this state too, but clears the names and
// keeps the all-ones rows, so two layers collide unless a pair in the file says otherwise.
LayerConfig::LayerConfig() {
  names[0] = "Default";
  names[1] = "TransparentFX";
  names[2] = "Ignore Raycast";
  names[4] = "Water";
  names[5] = "UI";
  // Bit k of row i tells whether layer i collides with layer k.
  for (uint32_t& row : collides) row = 0xffffffffu;
}

namespace {

// `loaded` means that the file was tried or a config was set by hand, not that parsing succeeded;
// until then `config` holds the defaults.
struct ConfigState {
  LayerConfig config;
  bool loaded = false;
};
ConfigState& state() {
  static ConfigState s;
  return s;
}

void applyNames(const LayerConfig& c) {
  for (int i = 0; i < 32; ++i) Layers::setName(i, c.names[i]);
}

}  // namespace

// `out` is assigned only at the very end, so a failed parse leaves it untouched and sets `error`.
// Layers are read before the pairs, whatever their order in the file, because pairs refer to
// layers by name.
bool Physics::parseLayerConfig(const std::string& path, LayerConfig& out, std::string& error) {
  using nlohmann::json;
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  json j;
  try {
    j = json::parse(text.str());
  } catch (const json::parse_error& e) {
    error = path + ": not valid JSON (" + e.what() + ")";
    return false;
  }
  auto fail = [&](const std::string& where, const std::string& why) {
    error = path + ": " + where + ": " + why;
    return false;
  };
  if (!j.is_object()) return fail("(top)", "must be an object");
  for (auto& [key, value] : j.items())
    if (key != "layers" && key != "ignoreCollisions") return fail(key, "unknown key");

  LayerConfig c;
  // A "layers" object replaces the default names entirely. Without one only "Default" exists, so a
  // pair naming "Water" is then rejected.
  for (auto& n : c.names) n.clear();
  if (j.contains("layers")) {
    const json& layers = j["layers"];
    if (!layers.is_object()) return fail("layers", "must be an object of index to name");
    for (auto& [key, value] : layers.items()) {
      std::string where = "layers.\"" + key + "\"";
      int index = -1;
      // from_chars stops at the first character that is no digit, so "3x" parses as 3 and only the
      // `end` test rejects it.
      auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
      if (ec != std::errc() || end != key.data() + key.size() || index < 0 || index > 31)
        return fail(where, "the index must be a whole number from 0 to 31");
      if (!value.is_string() || value.get<std::string>().empty())
        return fail(where, "the name must be a non-empty string");
      std::string name = value.get<std::string>();
      if (name == "*") return fail(where, "\"*\" is reserved for every layer");
      // Names must be unique because a pair finds its layer by name alone.
      for (int i = 0; i < 32; ++i)
        if (c.names[i] == name)
          return fail(where, "the name \"" + name + "\" is already layer " + std::to_string(i));
      c.names[index] = name;
    }
  } else {
    c.names[0] = "Default";
  }
  if (j.contains("ignoreCollisions")) {
    const json& list = j["ignoreCollisions"];
    if (!list.is_array()) return fail("ignoreCollisions", "must be a list of [layer, layer] pairs");
    for (size_t k = 0; k < list.size(); ++k) {
      std::string where = "ignoreCollisions[" + std::to_string(k) + "]";
      const json& pair = list[k];
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return fail(where, "must be a pair of layer names");
      // Each side becomes a bit mask: one bit for a named layer, all 32 for "*".
      uint32_t sides[2] = {0, 0};
      for (int s = 0; s < 2; ++s) {
        std::string name = pair[s].get<std::string>();
        if (name == "*") {
          sides[s] = 0xffffffffu;
          continue;
        }
        int index = -1;
        for (int i = 0; i < 32; ++i)
          if (c.names[i] == name) index = i;
        if (index < 0) return fail(where, "unknown layer \"" + name + "\"");
        sides[s] = 1u << index;
      }
      // Both directions are cleared to keep the matrix symmetric. For layers 4 and 5 the sides are
      // 0x10 and 0x20: row 4 loses bit 5 and row 5 loses bit 4. With "*" and layer 2, row 2
      // becomes 0 and every other row loses bit 2.
      for (int i = 0; i < 32; ++i) {
        if (sides[0] & (1u << i)) c.collides[i] &= ~sides[1];
        if (sides[1] & (1u << i)) c.collides[i] &= ~sides[0];
      }
    }
  }
  out = c;
  return true;
}

const LayerConfig& Physics::layerConfig() {
  ConfigState& s = state();
  if (!s.loaded) {
    // Set before reading, so a missing or broken file is reported once and not tried again on each
    // call.
    s.loaded = true;
    std::string path = Application::dataRoot() + "/layers.json";
    std::ifstream probe(path);
    if (probe) {
      std::string error;
      LayerConfig c;
      if (Physics::parseLayerConfig(path, c, error))
        s.config = c;
      else
        Log::errorf("layer set-up not loaded, using the defaults: {}", error);
    } else {
      Log::warningf("no layer set-up at '{}'; using the default layers", path);
    }
    // Also runs after a failure, so the default names still reach Layers.
    applyNames(s.config);
  }
  return s.config;
}

// Marking the state as loaded keeps a later layerConfig() from replacing this config with the
// file's.
void Physics::setLayerConfig(const LayerConfig& config) {
  ConfigState& s = state();
  s.loaded = true;
  s.config = config;
  applyNames(config);
}

}  // namespace sky
