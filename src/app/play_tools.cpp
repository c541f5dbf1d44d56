/*
 * Wraps the frame loop with an optional bot, recorder and replayer, each present only when its
 * option asks for it. The calls must come in order: prepare(), beforeChoices(), start() once the
 * scene is loaded, beforeFrame() and afterFrame() around each frame, then finish(). Settings are
 * copied before the choices are applied and reach the recording's header in start().
 * playToolClash() runs earlier, during command line parsing, and rules out combinations such as a
 * replay with a bot or a recorder.
 */
#include "app/play_tools.h"

#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <filesystem>

namespace sky::app {
namespace fs = std::filesystem;

// Overwrites fields of the options, so the caller must read scene, seed and frame rate after this
// call and not before. On false, error holds the reason and the run should not start.
bool PlayTools::prepare(AppOptions& o, std::string& error) {
  if (o.autoplay) bot_ = std::make_unique<bot::PlayerBot>(o.seed);
  recordFile_ = o.record;
  if (o.replay.empty()) return true;
  replayFile_ = o.replay;
  replayer_ = std::make_unique<bot::PlayReplayer>();
  if (!replayer_->load(o.replay, error)) return false;
  const bot::ReplayFile& f = replayer_->file();
  o.scene = f.scene;
  o.mode = f.mode, o.level = f.level, o.hero = f.hero, o.power = f.power, o.car = f.car;
  o.seed = f.seed;
  o.seedGiven = true;
  // start() stores 0 for a play recorded in the window, which has no fixed rate. The fallback of
  // 30 keeps a division by fps valid; a replay's real frame times come from replayDt().
  o.fps = f.fps > 0 ? f.fps : 30;
  // A replay never touches the player's own data: without --data-dir it plays in a folder of its own.
  if (o.dataDir.empty()) {
    std::error_code ec;
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    // Process id and clock tick make the name unique. create_directories() returns false for a
    // folder that already exists, so a name collision is an error and not a shared folder.
    fs::path dir = fs::temp_directory_path(ec) / fmt::format("skylash-replay-{}-{}", ::getpid(), tick);
    if (!fs::create_directories(dir, ec)) {
      error = fmt::format("--replay: cannot make a data folder in {}", fs::temp_directory_path(ec).string());
      return false;
    }
    // A non-empty tempHome_ also tells finish() to delete the folder, so one given with --data-dir
    // is never removed there.
    tempHome_ = dir.string();
    Application::setPersistentDataPath(tempHome_);
  }
  const std::string here = bot::dataHash(Application::dataRoot());
  // A difference in game data only warns, and the replay still runs. A recording without a hash
  // skips the comparison.
  if (!f.dataHash.empty() && f.dataHash != here)
    std::fprintf(stderr, "skylash: --replay: %s was recorded with other game data (%s, this build has %s)\n",
                 o.replay.c_str(), f.dataHash.c_str(), here.c_str());
  return true;
}

void PlayTools::beforeChoices() {
  if (replayer_) {
    // Emptied first so that no key absent from the recording survives into the replay.
    SettingsStore::deleteAll();
    for (auto& e : replayer_->file().settings) {
      if (auto* i = std::get_if<int32_t>(&e.value)) SettingsStore::setInt(e.key, *i);
      else SettingsStore::setString(e.key, std::get<std::string>(e.value));
    }
    SettingsStore::save();
    const auto& f = replayer_->file();
    UI::setScreenSize(f.screenW, f.screenH);
  }
  // Changes made to the store after this point do not reach the recording's header.
  if (!recordFile_.empty()) settings_ = SettingsStore::entries();
}

void PlayTools::start(const AppOptions& o) {
  if (recordFile_.empty()) return;
  bot::ReplayFile h;
  h.scene = o.scene;
  // Read from GameConstants and not from the options, where a choice that was not given is empty.
  h.mode = GameConstants::activeMode;
  h.level = GameConstants::activeLevel;
  h.hero = GameConstants::activeCharacter;
  h.power = GameConstants::activePower;
  h.car = GameConstants::activeCar;
  h.seed = o.seed;
  h.fps = o.headless ? o.fps : 0;
  h.dataHash = bot::dataHash(Application::dataRoot());
  const Vec2 screen = UI::screenSize();
  h.screenW = static_cast<int>(screen.x);
  h.screenH = static_cast<int>(screen.y);
  h.settings = settings_;
  recorder_ = std::make_unique<bot::PlayRecorder>();
  recorder_->begin(std::move(h));
}

// The bot acts first and the recorder last, so the recorder sees the frame after the bot has had
// its turn.
void PlayTools::beforeFrame(World& world, long long frame, float dt) {
  if (bot_) {
    // The bot only looks: its queries must not change the play, or the replay (which runs no bot) parts.
    Physics::Look look;
    bot_->beforeFrame(world);
  }
  if (replayer_) replayer_->beforeFrame(frame);
  if (recorder_) recorder_->beforeFrame(dt);
}

void PlayTools::afterFrame(World& world, long long frame) {
  if (recorder_) recorder_->afterFrame(world);
  // Comparison stops once the play has parted; report_ keeps the text for finish() to print.
  if (replayer_ && !replayer_->parted()) {
    std::string report;
    if (!replayer_->afterFrame(world, frame, report)) {
      report_ = report;
      Log::warning("replay: " + report);
    }
  }
}

// Releases the bot and writes the recording. A parted replay sets its code last, so it would win
// over a recording error.
int PlayTools::finish(World&) {
  int code = kExitOk;
  if (bot_) bot_->release();
  if (recorder_) {
    std::string error;
    if (!recorder_->finish(recordFile_, error)) {
      std::fprintf(stderr, "skylash: --record: %s\n", error.c_str());
      code = kExitBadInput;
    }
  }
  if (replayer_ && replayer_->parted()) {
    std::fprintf(stderr, "skylash: --replay %s: %s\n", replayFile_.c_str(), report_.c_str());
    code = kExitReplayParted;
  }
  if (!tempHome_.empty()) {
    // The store is closed before the folder it was pointed at is deleted. A failed deletion is
    // ignored and does not change the exit code.
    SettingsStore::close();
    std::error_code ec;
    fs::remove_all(tempHome_, ec);
  }
  return code;
}

long long PlayTools::replayFrames() const { return replayer_ ? replayer_->file().frames : 0; }
float PlayTools::replayDt(long long frame) const { return replayer_ ? replayer_->dt(frame) : 0; }

const char* playToolClash(AppOptions& o, const CLI::App& cli) {
  if (o.checkData && (o.autoplay || !o.record.empty() || !o.replay.empty()))
    return "--autoplay, --record and --replay do nothing with --check-data";
  if (!o.replay.empty()) {
    // The recording holds the scene, the choices, the seed, the frame time and the length.
    for (const char* opt : {"--scene", "--mode", "--level", "--hero", "--power", "--car", "--seed", "--fps", "--seconds",
                            "--script", "--autoplay", "--record", "--fullscreen", "--dev"})
      if (cli.count(opt) > 0) {
        // Static so that the returned pointer stays valid after the function ends; a later call
        // overwrites the text.
        static std::string why;
        why = fmt::format("{} does nothing with --replay (the recording holds what it needs)", opt);
        return why.c_str();
      }
    o.headless = true;
    return nullptr;
  }
  if (o.autoplay && !o.script.empty()) return "--script and --autoplay both play: choose one";
  // Applies only without --scene. Plain --autoplay gives GamePlay in mode 2, --autoplay --mode 1
  // keeps mode 1, and with --scene neither is filled in.
  if (o.autoplay && cli.count("--scene") == 0) {
    o.scene = "GamePlay";
    if (!o.mode) o.mode = 2;
  }
  return nullptr;
}

bool scriptIsInputOnly(const runner::Script& script, const std::string& file, std::string& error) {
  using K = runner::ScriptStep::Kind;
  // Press, hold and axis steps are input, while dump and screenshot steps only write files, so
  // those five kinds pass. The first other step is reported and ends the check.
  for (auto& s : script.steps)
    if (s.kind == K::Click || s.kind == K::Call || s.kind == K::Set || s.kind == K::Move) {
      error = fmt::format("--record: {}: /steps/{}: a {} step is not input, so a replay could not repeat it", file,
                          s.index, runner::stepKindName(s.kind));
      return false;
    }
  return true;
}

}  // namespace sky::app
