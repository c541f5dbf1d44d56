// Configuration values of the app that a publisher changes without touching code: the store links and the
// advertising service's identifiers. Read from data/config.json at app start.
#pragma once

#include <map>
#include <string>

namespace sky {

struct GameConfig {
  // The app's store package identifier.
  std::string packageName = "com.skylash.superhero";
  // The maker's developer page in the app store (the main menu's button for more apps).
  std::string moreAppsLink = "https://play.google.com/store/apps/developer?id=Skylash+Games";
  // The store's app-details link; packageName is appended to make the rate link.
  std::string appDetailsLinkPrefix = "https://play.google.com/store/apps/details?id=";
  // The advertising service's game identifiers per platform.
  std::string androidGameId = "skylash-android";
  std::string iosGameId = "skylash-ios";
  // The advertising service's placement identifiers by placement name (mainMenu, selectionScene,
  // success, failure, pause, appExit, reward, default).
  std::map<std::string, std::string> adPlacements = {
      {"mainMenu", "main_menu_banner"},    {"selectionScene", "selection_interstitial"},
      {"success", "success_interstitial"}, {"failure", "failure_interstitial"},
      {"pause", "pause_interstitial"},     {"appExit", "app_exit_interstitial"},
      {"reward", "skip_level_rewarded"},   {"default", "default_placement"},
  };

  // Reads `file`. A missing or unreadable file, bad JSON or a field of the wrong type logs a line
  // naming the file and the field, and the built-in value stands for whatever could not be read.
  static GameConfig load(const std::string& file);
  // Same, from text (`origin` names it in log lines).
  static GameConfig parse(const std::string& text, const std::string& origin);

  // The configuration the app started with (built-in values until GameConstants::loadAppConfig).
  static const GameConfig& current();
  static void setCurrent(GameConfig config);
};

}  // namespace sky
