#include "app/startup.h"

#include "state/GameConstants.h"

#include <fmt/format.h>

namespace sky::app {

bool applyChoices(const AppOptions& o, std::string& error) {
  const std::pair<const char*, const std::optional<int>*> choices[] = {
      {"activeMode", &o.mode}, {"activeLevel", &o.level}, {"activeCharacter", &o.hero},
      {"activePower", &o.power}, {"activeCar", &o.car}};
  for (auto& [member, value] : choices) {
    if (!*value) continue;
    std::string why;
    if (!GameConstants::assignMember(member, GameConstantValue(static_cast<int64_t>(**value)), &why)) {
      error = fmt::format("GameConstants.{}: {}", member, why.empty() ? "cannot be assigned" : why);
      return false;
    }
  }
  return true;
}

bool loadFirstScene(World& world, const std::string& scene, std::string& error) {
  SceneBuild build;
  std::string why;
  if (!SceneManager::prepare(scene, build, why)) {
    error = fmt::format("scene '{}' cannot be loaded: {}", scene, why);
    return false;
  }
  if (!world.loadSceneNow(scene)) {
    error = fmt::format("scene '{}' cannot be loaded", scene);
    return false;
  }
  return true;
}

}  // namespace sky::app
