// The game's single entry point to the advert service: initialisation with the player's consent, the
// banner, the interstitials at the play button, on success and on failure, and the rewarded video that
// skips a level. The service's placement identifiers come from data/config.json ("ads.placements").
#pragma once

#include <string>

namespace sky {

class AdHandler {
 public:
  AdHandler() = delete;

  // The game's placements; their identifiers are configuration.
  enum class Placement { MainMenu, SelectionScene, Success, Failure, Pause, AppExit, Reward, Default };
  // The configured identifier of a placement.
  static std::string placementId(Placement p);
  // The placement an identifier belongs to, as a number (the order above), or -1.
  static int placementNumber(const std::string& id);

  // Once per run of the app: initialises the service with `consent`, starts analytics, creates the
  // banner view and waits for the service's initialised event (initSuccess).
  static void initializeSDK(bool consent);
  static void initSuccess();

  static void showBannerInit();
  static void showBanner();
  static void hideBanner();

  static void showPlayButtonInterstitial();
  static void showSuccessInterstitial();
  static void showFailureInterstitial();
  static void showExitInterstitial();
  static void showPauseInterstitial();
  static void loadInterstitial();

  static void loadRewardedVideo();
  static bool isRewardedAvailable();
  static void showRewardedVideo();
};

}  // namespace sky
