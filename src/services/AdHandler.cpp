/*
 * Maps the game's moments, such as success, failure or pause, to ad placements and drives
 * AdService with them. Placement ids come from the current GameConfig, with a built-in name as the
 * fallback. initializeSDK() runs first, and its callback shows the banner and requests the first
 * ads. After that, each interstitial call shows its ad if one is ready and otherwise requests one
 * for a later moment.
 */
#include "services/AdHandler.h"

#include "platform/ads.h"
#include "services/Analytics.h"
#include "state/GameConfig.h"
#include "state/GameConstants.h"

namespace sky {

namespace {

// These names are both the keys looked up in the configuration and the ids used when it has none.
// The return after the switch covers a value outside the enumeration.
const char* placementKey(AdHandler::Placement p) {
  using P = AdHandler::Placement;
  switch (p) {
    case P::MainMenu: return "mainMenu";
    case P::SelectionScene: return "selectionScene";
    case P::Success: return "success";
    case P::Failure: return "failure";
    case P::Pause: return "pause";
    case P::AppExit: return "appExit";
    case P::Reward: return "reward";
    case P::Default: return "default";
  }
  return "default";
}

// Shows an interstitial at `p` if one is ready; otherwise asks for one at the default placement.
void interstitialAt(AdHandler::Placement p) {
  const std::string id = AdHandler::placementId(p);
  if (AdService::isReady(AdKind::Interstitial, id)) AdService::show(AdKind::Interstitial, id);
  else AdService::load(AdKind::Interstitial, AdHandler::placementId(AdHandler::Placement::Default));
}

}  // namespace

std::string AdHandler::placementId(Placement p) {
  const auto& placements = GameConfig::current().adPlacements;
  auto it = placements.find(placementKey(p));
  // An empty id in the configuration counts as missing.
  if (it != placements.end() && !it->second.empty()) return it->second;
  return placementKey(p);  // a configuration without it: the placement's own name
}

// The reverse of placementId(), found by trying each placement in turn. Default has to stay the
// last enumerator, or those after it would not be searched. If two placements share an id the
// lower number wins; an unknown id gives -1.
int AdHandler::placementNumber(const std::string& id) {
  for (int i = 0; i <= static_cast<int>(Placement::Default); ++i)
    if (placementId(static_cast<Placement>(i)) == id) return i;
  return -1;
}

void AdHandler::initializeSDK(bool consent) {
  // Only the first call has an effect, so the consent given in later calls is not passed on. The
  // flag is set before the work starts.
  if (GameConstants::firstTimeCheck) return;
  GameConstants::firstTimeCheck = true;
  AdService::initialize(consent);
  Analytics::initialize(true);
  AdService::createBanner();
  AdService::onInitialized([] { AdHandler::initSuccess(); });
}

void AdHandler::initSuccess() {
  showBannerInit();
  // Requested ahead of time, so that an ad can be ready when its moment comes.
  for (Placement p : {Placement::SelectionScene, Placement::AppExit, Placement::Success, Placement::Failure,
                      Placement::Pause})
    AdService::load(AdKind::Interstitial, placementId(p));
  AdService::load(AdKind::RewardedVideo, placementId(Placement::Reward));
}

void AdHandler::showBannerInit() { AdService::showBanner(placementId(Placement::MainMenu)); }
void AdHandler::showBanner() { AdService::showBanner(placementId(Placement::MainMenu)); }
void AdHandler::hideBanner() { AdService::hideBanner(); }

void AdHandler::showPlayButtonInterstitial() { interstitialAt(Placement::SelectionScene); }
void AdHandler::showSuccessInterstitial() { interstitialAt(Placement::Success); }
void AdHandler::showFailureInterstitial() { interstitialAt(Placement::Failure); }
void AdHandler::showExitInterstitial() { interstitialAt(Placement::AppExit); }
void AdHandler::showPauseInterstitial() { interstitialAt(Placement::Pause); }
void AdHandler::loadInterstitial() { AdService::load(AdKind::Interstitial, placementId(Placement::Default)); }

void AdHandler::loadRewardedVideo() { AdService::load(AdKind::RewardedVideo, placementId(Placement::Default)); }

bool AdHandler::isRewardedAvailable() { return AdService::isReady(AdKind::RewardedVideo, placementId(Placement::Reward)); }

void AdHandler::showRewardedVideo() {
  const std::string reward = placementId(Placement::Reward);
  if (AdService::isReady(AdKind::RewardedVideo, reward)) AdService::show(AdKind::RewardedVideo, reward);
  else AdService::load(AdKind::RewardedVideo, placementId(Placement::Default));
}

}  // namespace sky
