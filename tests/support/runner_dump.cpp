/*
 * Reads a dump, returning false on malformed JSON instead of throwing, and indexes its objects by
 * path; a repeated path keeps the last.
 */
#include "support/runner_dump.h"

#include "support/skylash_process.h"

namespace sky::test {

bool loadDump(const std::filesystem::path& file, RunnerDump& out) {
  std::string text = readFile(file);
  if (text.empty()) return false;
  out.d = nlohmann::json::parse(text, nullptr, false);
  if (out.d.is_discarded()) return false;
  for (auto& o : out.d["objects"]) out.objects[o["path"].get<std::string>()] = o;
  return true;
}

}  // namespace sky::test
