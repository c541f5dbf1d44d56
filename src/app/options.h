// What the command line asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sky::app {

struct AppOptions {
  bool headless = false;
  std::optional<std::string> checkData;  // --check-data [DIR]; empty text = the data root
  std::string scene = "MainMenu";
  std::optional<int> mode, level, hero, power, car;  // written into GameConstants before the first scene
  uint64_t seed = 1;
  bool seedGiven = false;
  int fps = 30;
  double seconds = 10;
  bool secondsGiven = false;  // the window runs until closed unless --seconds is given
  bool fullscreen = false;
  std::string dataDir;   // settings store and analytics log
  std::string dataRoot;  // scenes, templates, configuration
  std::string script;
  std::string dump;
  std::string screenshot;  // a picture of the last frame
  std::optional<std::string> consent;  // --consent yes|no: the privacy choice, made before the first scene
  bool offline = false;                 // --offline: the device reports no internet connection
  std::string now;                      // --now YYYY-MM-DDTHH:MM: the device clock starts there and runs on
  bool dev = false;                     // --dev: the window's developer keys
  bool verbose = false;                 // --verbose: every log line on the console
  bool autoplay = false;                // --autoplay: the player bot plays
  std::string record;                   // --record FILE: the play's input and fingerprints
  std::string replay;                   // --replay FILE: plays a recording back headless
};

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFault = 1;    // an internal fault
constexpr int kExitBadInput = 2; // a bad argument, data file or script

}  // namespace sky::app
