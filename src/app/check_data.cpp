#include "app/check_data.h"

#include "app/options.h"
#include "platform/scene/data/scene_data.h"

#include <cstdio>

namespace sky::app {

int runCheckData(const std::string& dataRoot) {
  const scenedata::CheckReport report = scenedata::checkDataRoot(dataRoot);
  for (const auto& e : report.errors) std::printf("%s\n", e.text().c_str());
  std::printf("checked %d scene(s) and %d template(s) in %s: %zu problem(s)\n", report.scenes, report.templates,
              dataRoot.c_str(), report.errors.size());
  return report.errors.empty() ? kExitOk : kExitBadInput;
}

}  // namespace sky::app
