/*
 * Plays a script through the runner in a scratch folder and loads the dumps into memory before
 * that folder is deleted. A separate check lists the script's keys that fall outside a fixed set.
 */
#include "support/scenario.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace sky::test {

ScenarioRun runScenario(const std::string& name, const std::string& script, const std::vector<std::string>& args) {
  const fs::path dir = scratchFolder(name);
  std::error_code ec;
  std::vector<std::string> all = {"--headless", "--scene", "GamePlay"};
  all.insert(all.end(), args.begin(), args.end());
  // The dump name is relative, so it lands in dir, where the child process runs.
  all.insert(all.end(), {"--data-dir", (dir / "home").string(), "--script", script, "--dump", "end.json"});
  ScenarioRun run;
  run.process = runSkylash(all, dir, {{"SKY_LOG_QUIET", "1"}});
  run.dumped = loadDump(dir / "end.json", run.dump);
  // The map entry is made before the load, so a file that fails to parse still appears in dumps,
  // with no objects.
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json" && e.path().filename() != "end.json")
      loadDump(e.path(), run.dumps[e.path().filename().string()]);
  fs::remove_all(dir, ec);
  return run;
}

std::vector<std::string> nonInputSteps(const std::string& script) {
  std::ifstream in(script);
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.contains("steps")) return {script + ": not a script"};
  const std::set<std::string> input = {"axis", "press", "hold", "at", "for", "value", "comment", "dump", "screenshot", "size"};
  std::vector<std::string> out;
  // Keys are checked one by one, so a first step holding "press" and an unlisted key "foo" gives
  // "/steps/0: foo".
  for (size_t i = 0; i < j["steps"].size(); ++i)
    for (auto& [key, value] : j["steps"][i].items())
      if (!input.count(key)) out.push_back("/steps/" + std::to_string(i) + ": " + key);
  return out;
}

}  // namespace sky::test
