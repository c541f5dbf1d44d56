// skylash: the game with a window, the headless runner (--headless) and the data checker (--check-data).
#include "app/check_data.h"
#include "app/options.h"
#include "app/play_tools.h"
#include "app/runner.h"
#include "app/window.h"
#include "platform/scene.h"
#include "platform/device.h"
#include "platform/animation/controller_data.h"
#include "platform/scene/data/scene_data.h"
#include "state/GameConstants.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <string>
#include <exception>
#include <filesystem>

using sky::app::AppOptions;

namespace {

// A whole number in [lo, hi]: "1e3" or "30.5" get this message rather than a range complaint.
CLI::Validator wholeNumber(int lo, int hi) {
  // The validator returns an empty text to accept the value; any other text is the error message.
  return CLI::Validator(
      [lo, hi](std::string& s) -> std::string {
        // Receives how many characters std::stol consumed. It stops at the first character that
        // does not fit: "30.5" uses 2 of 4 and "1e3" uses 1 of 3, so both fail the length test
        // below.
        size_t used = 0;
        long v = 0;
        try {
          v = std::stol(s, &used);
        } catch (const std::exception&) {
          // Empty text, text without a number and values too large for long all throw. Zero marks
          // them as unread, so they get the same message.
          used = 0;
        }
        if (used == 0 || used != s.size()) return fmt::format("expected a whole number from {} to {}, got {}", lo, hi, s);
        if (v < lo || v > hi) return fmt::format("{} is not from {} to {}", s, lo, hi);
        return {};
      },
      fmt::format("INT in [{} - {}]", lo, hi));
}

// A finite number in [lo, hi]: "nan" and "inf" are refused.
CLI::Validator finiteNumber(double lo, double hi) {
  return CLI::Validator(
      [lo, hi](std::string& s) -> std::string {
        size_t used = 0;
        double v = 0;
        try {
          v = std::stod(s, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        // std::stod accepts "nan" and "inf", so the finite test is needed. NaN would otherwise
        // pass the range check, because both of its comparisons are false.
        if (used == 0 || used != s.size() || !std::isfinite(v))
          return fmt::format("expected a number from {} to {}, got {}", lo, hi, s);
        if (v < lo || v > hi) return fmt::format("{} is not from {} to {}", s, lo, hi);
        return {};
      },
      fmt::format("NUMBER in [{} - {}]", lo, hi));
}

// Fills `o` from the command line; returns -1 to go on, else the exit code.
int parseCommandLine(int argc, char** argv, AppOptions& o) {
  CLI::App cli{"Skylash: a superhero with rope powers in an open city"};
  cli.set_help_flag("-h,--help", "Show this help and exit");
  cli.add_flag("--headless", o.headless, "Run without a window at a fixed frame time (the runner)");
  // The folder is optional: without the option checkData stays unset, and with the option alone it
  // holds empty text, which run() replaces by the data root.
  cli.add_option("--check-data", o.checkData, "Check every scene and template (in DIR, default the data root)")
      ->expected(0, 1)
      ->type_name("[DIR]");
  cli.add_option("--scene", o.scene, "Scene to start")->capture_default_str();
  // This and the following choices are optional values without a default, so "not given" stays
  // distinct from a given number.
  cli.add_option("--mode", o.mode, "GameConstants.activeMode: 1 free mode, 2 story mode")->check(CLI::Range(1, 2));
  cli.add_option("--level", o.level, "GameConstants.activeLevel: story level 1 to 13 (0 in free mode)")
      ->check(CLI::Range(0, 13));
  cli.add_option("--hero", o.hero, "GameConstants.activeCharacter: hero 1 to 5")->check(CLI::Range(1, 5));
  cli.add_option("--power", o.power, "GameConstants.activePower: power 1 to 5")->check(CLI::Range(1, 5));
  cli.add_option("--car", o.car, "GameConstants.activeCar: 1 the large car, 2 the small car")->check(CLI::Range(1, 2));
  // The option pointers for seed, fps and seconds are kept because their fields already hold
  // defaults. Only the option's count tells whether the user typed a value.
  auto* seed = cli.add_option("--seed", o.seed, "Seed of the random numbers (headless default 1; the window picks one)");
  auto* fps = cli.add_option("--fps", o.fps, "Frames per second of game time (headless)")
                  ->check(wholeNumber(10, 1000))
                  ->capture_default_str();
  auto* seconds = cli.add_option("--seconds", o.seconds, "Unscaled seconds to run (headless default 10; the window runs until closed)")
                      ->check(finiteNumber(0.0, 86400.0));
  cli.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
  cli.add_option("--data-dir", o.dataDir, "The player's data folder: settings store and analytics log");
  cli.add_option("--data-root", o.dataRoot, "The game's data folder: scenes, templates, configuration")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--script", o.script, "Timed input and actions (JSON, see docs/runner.md)")->check(CLI::ExistingFile);
  cli.add_option("--dump", o.dump, "Write the final state to FILE (JSON)");
  cli.add_option("--screenshot", o.screenshot, "Save a picture of the last frame to FILE (PNG)");
  cli.add_option("--consent", o.consent, "Privacy choice before the first scene: starts adverts and analytics")
      ->check(CLI::IsMember({"yes", "no"}));
  cli.add_flag("--offline", o.offline, "The device reports no internet connection");
  cli.add_option("--now", o.now, "Local date and time the device clock starts at (YYYY-MM-DDTHH:MM); it runs on from there")
      ->type_name("YYYY-MM-DDTHH:MM");
  cli.add_flag("--dev", o.dev, "Window: the developer keys (N completes the level, J fails it, ...)");
  cli.add_flag("--verbose", o.verbose, "Show every log line on the console, not only warnings and errors");
  cli.add_flag("--autoplay", o.autoplay, "The player bot plays the story level (default: GamePlay, story mode)");
  cli.add_option("--record", o.record, "Record the play's input and fingerprints to FILE (a replay)");
  cli.add_option("--replay", o.replay, "Play a recorded FILE back headless and report where the play parts from it")
      ->check(CLI::ExistingFile);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // Asking for help is also a ParseError in CLI11, so it must be caught first. exit() prints the
    // help and returns 0, which ends the program successfully.
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "skylash: %s (see --help)\n", e.what());
    return sky::app::kExitBadInput;
  }
  // The parsed value is dropped here; this only rejects bad text early. run() parses the same text
  // again and dereferences the result unchecked, relying on this test.
  if (!o.now.empty() && !sky::LocalDateTime::parseMinute(o.now)) {
    std::fprintf(stderr, "skylash: --now: '%s' is not a local date and time YYYY-MM-DDTHH:MM (see --help)\n",
                 o.now.c_str());
    return sky::app::kExitBadInput;
  }
  o.seedGiven = seed->count() > 0;
  o.secondsGiven = seconds->count() > 0;
  // Must come before the checks below, because it can change the options: a replay sets headless,
  // which decides the branch taken there.
  if (const char* why = sky::app::playToolClash(o, cli)) {
    std::fprintf(stderr, "skylash: %s (see --help)\n", why);
    return sky::app::kExitBadInput;
  }
  // Options that the chosen way of running would drop are refused rather than ignored.
  const char* dropped = nullptr;
  // The chains stop at the first match, so one message names one option. With --check-data,
  // --script and --dump together, only --script is reported.
  if (o.checkData) {
    if (!o.script.empty()) dropped = "--script";
    else if (!o.dump.empty()) dropped = "--dump";
    else if (!o.screenshot.empty()) dropped = "--screenshot";
  } else if (o.headless) {
    if (o.fullscreen) dropped = "--fullscreen";
    else if (o.dev) dropped = "--dev";
  } else {
    // --fps is tested by count and not by value, so even an explicit --fps 30, equal to the
    // default, is refused in the window.
    if (!o.script.empty()) dropped = "--script";
    else if (fps->count() > 0) dropped = "--fps";
  }
  if (dropped) {
    std::fprintf(stderr, "skylash: %s does nothing %s (see --help)\n", dropped,
                 o.checkData ? "with --check-data" : o.headless ? "with --headless" : "without --headless");
    return sky::app::kExitBadInput;
  }
  return -1;
}

// Sets up process-wide state in order: folders first, then logging and data providers, then
// configuration and the device. After that it hands over to the data checker, the headless runner
// or the window.
int run(int argc, char** argv) {
  AppOptions o;
  // Zero must also stop here, since help returns it; only -1 means go on.
  if (int code = parseCommandLine(argc, argv, o); code >= 0) return code;

  // Set before anything below reads a file, because the controllers, the log file and the checker
  // all ask Application for these folders.
  if (!o.dataRoot.empty()) sky::Application::setDataRoot(o.dataRoot);
  if (!o.dataDir.empty()) sky::Application::setPersistentDataPath(o.dataDir);
  // The console shows what needs attention; every line is kept in the log file (the window's) or the
  // dump (the runner's).
  if (!o.verbose) sky::Log::setEchoLevel(sky::LogLevel::Warning);
  // The data check opens no window either, so it counts as headless.
  sky::Application::setHeadless(o.headless || o.checkData.has_value());
  sky::scenedata::installProviders();

  if (o.checkData) {
    std::string dir = o.checkData->empty() ? sky::Application::dataRoot() : *o.checkData;
    // Template references are looked up in the folder being checked.
    sky::Application::setDataRoot(dir);
    return sky::app::runCheckData(dir);
  }
  // The figures' animator controllers are read once at start; a bad file is reported and its figures
  // stand still.
  std::vector<sky::scenedata::DataError> animatorErrors;
  // Errors are collected and logged but do not end the start.
  sky::animdata::loadControllers(sky::Application::dataRoot(), animatorErrors);
  for (const auto& e : animatorErrors) sky::Log::error(e.text());
  if (!o.headless) {
    // Built from the persistent data path, so --data-dir has to be applied by now. If the file
    // cannot be opened, the game says so and carries on.
    const std::string logFile =
        (std::filesystem::path(sky::Application::persistentDataPath()) / sky::app::kLogFileName).string();
    if (!sky::Log::openFile(logFile)) std::fprintf(stderr, "skylash: cannot write the log file %s\n", logFile.c_str());
    sky::Log::infof("Starting in scene '{}'; player's data folder {}", o.scene, sky::Application::persistentDataPath());
  }
  sky::GameConstants::loadAppConfig();
  if (o.offline) sky::Device::setOnline(false);
  // Dereferencing is valid because parseCommandLine() has already refused text that does not
  // parse.
  if (!o.now.empty()) sky::Device::setRunningClock(*sky::LocalDateTime::parseMinute(o.now));
  if (o.headless) return sky::runner::runHeadless(o);
  return sky::app::runWindowedGame(o);
}

}  // namespace

int main(int argc, char** argv) {
  // The last stop for exceptions from either way of running. They end with the fault code 1, so a
  // calling script can tell them from bad input, which gives 2.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skylash: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "skylash: internal error\n");
  }
  return sky::app::kExitFault;
}
