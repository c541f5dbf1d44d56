/*
 * Gathers scene, template and animator problems in one list, then turns it into printed lines and
 * an exit code.
 */
#include "app/check_data.h"

#include "app/options.h"
#include "platform/animation/controller_data.h"
#include "platform/scene/data/scene_data.h"

#include <cstdio>

namespace sky::app {

int runCheckData(const std::string& dataRoot) {
  scenedata::CheckReport report = scenedata::checkDataRoot(dataRoot);
  // Adds to the list the scene check filled, so it must come before the printing and the exit
  // code.
  const int animators = animdata::loadControllers(dataRoot, report.errors);
  for (const auto& e : report.errors) std::printf("%s\n", e.text().c_str());
  std::printf("checked %d scene(s), %d template(s) and %d animator(s) in %s: %zu problem(s)\n", report.scenes,
              report.templates, animators, dataRoot.c_str(), report.errors.size());
  return report.errors.empty() ? kExitOk : kExitBadInput;
}

}  // namespace sky::app
