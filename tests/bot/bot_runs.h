// Runs of the real skylash binary for the bot and replay tests: a scratch folder with a data folder
// that shares the build's navigation cache, and the run's dump and log read back.
#pragma once

#include "support/runner_dump.h"
#include "support/skylash_process.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sky::test {

struct BotRun {
  std::filesystem::path dir;
  ProcessResult result;
  RunnerDump dump;
  bool dumped = false;
  // Game time of the first log line holding `text`, or -1.
  double loggedAt(const std::string& text) const {
    if (!dumped) return -1;
    for (auto& l : dump.d["log"])
      if (l["text"].get<std::string>().find(text) != std::string::npos) return l["time"].get<double>();
    return -1;
  }
};

// A JSON file read back; discarded (is_discarded()) when it is missing or broken.
inline nlohmann::json readJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in, nullptr, false);
}

// Runs skylash in `dir` with the arguments and --dump end.json --data-dir home.
inline BotRun runInScratch(const std::filesystem::path& dir, std::vector<std::string> args) {
  BotRun r;
  r.dir = dir;
  args.insert(args.end(), {"--dump", "end.json", "--data-dir", (dir / "home").string()});
  r.result = runSkylash(args, dir, {{"SKY_LOG_QUIET", "1"}});
  r.dumped = loadDump(dir / "end.json", r.dump);
  return r;
}

}  // namespace sky::test
