#include "app/startup.h"

#include "menus/PrivacyPolicy.h"
#include "platform/ads.h"
#include "services/AdHandler.h"
#include "state/PlayerSettings.h"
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
  // The player's volumes and graphics choices from the last run.
  PlayerSettings::applyStored();
  // --consent answers the privacy panel when it first asks.
  if (o.consent) PrivacyPolicy::presetAnswer = *o.consent == "yes";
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
  // A run that starts past the main menu has no privacy panel to answer: the answer starts the advert
  // service (and analytics) as the panel would have.
  if (PrivacyPolicy::presetAnswer && !world.findObjectOfType<PrivacyPolicy>(true)) {
    AdHandler::initializeSDK(*PrivacyPolicy::presetAnswer);
    PrivacyPolicy::presetAnswer.reset();
    // The service's initialised event arrives a frame later; in the game that frame passes in the menu
    // long before a play starts, so let it pass here too.
    AdService::tick(0);
  }
  return true;
}

}  // namespace sky::app
