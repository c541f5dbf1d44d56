// The runner's JSON dump read back for tests (format: docs/runner.md).
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sky::test {

// A runner dump read back, with its objects by path.
struct RunnerDump {
  using json = nlohmann::json;
  json d;
  std::map<std::string, json> objects;
  const json& object(const std::string& path) const {
    static const json none;
    auto it = objects.find(path);
    return it == objects.end() ? none : it->second;
  }
  bool shown(const std::string& path) const {
    const json& o = object(path);
    return !o.is_null() && o["activeInHierarchy"].get<bool>();
  }
  std::string text(const std::string& path) const {
    const json& o = object(path);
    return o.is_object() && o.contains("text") ? o["text"].get<std::string>() : "<none>";
  }
  // The first object of that name (the city's places sit below "City").
  const json& named(const std::string& name) const {
    static const json none;
    for (auto& [path, o] : objects)
      if (o["name"] == name) return o;
    return none;
  }
  const json& constant(const char* name) const { return d["gameConstants"][name]; }
  int setting(const char* key, int def = 0) const {
    return d["settings"].contains(key) ? d["settings"][key].get<int>() : def;
  }
  bool logged(const std::string& text) const {
    for (auto& l : d["log"])
      if (l["text"].get<std::string>().find(text) != std::string::npos) return true;
    return false;
  }
  json position(const std::string& path) const {
    const json& o = object(path);
    return o.is_object() ? o["position"] : json();
  }
  // The registered fields of the first behaviour of that type.
  json fields(const std::string& type) const {
    for (auto& b : d["behaviours"])
      if (b["type"] == type) return b["fields"];
    return json();
  }
  std::vector<std::string> design() const {
    std::vector<std::string> out;
    for (auto& a : d["analytics"])
      if (a["kind"] == "design") out.push_back(a["name"]);
    return out;
  }
};

// Reads a dump file; false when it is missing, empty or not JSON.
bool loadDump(const std::filesystem::path& file, RunnerDump& out);

}  // namespace sky::test
