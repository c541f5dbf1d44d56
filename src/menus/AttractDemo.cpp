#include "menus/AttractDemo.h"

#include "bot/PlayerBot.h"
#include "platform/analytics.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/settings_store.h"
#include "state/GameConstants.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sky {
namespace {

struct DemoState {
  bool allowed = true;
  bool requested = false;
  int level = 1, hero = 1;
  std::unique_ptr<bot::PlayerBot> bot;
  double startedAt = 0;
  uint64_t inputSeen = 0;  // Input::outsideInputCount() after the demo's own bot last played
  // The shared state as the menu left it (every member but the key names and object references).
  std::vector<std::pair<std::string, GameConstantValue>> constants;
};

DemoState& demo() {
  static DemoState s;
  return s;
}

void keepConstants() {
  auto& kept = demo().constants;
  kept.clear();
  for (const std::string& name : GameConstants::memberNames()) {
    const auto kind = GameConstants::memberKind(name);
    if (!kind || *kind == GameConstantKind::Key) continue;
    if (*kind == GameConstantKind::Object) {
      kept.emplace_back(name, nullptr);  // the demo's objects go with its scene
      continue;
    }
    if (auto v = GameConstants::readMember(name)) kept.emplace_back(name, *v);
  }
}

void restoreConstants() {
  for (const auto& [name, value] : demo().constants) {
    std::string error;
    if (!GameConstants::assignMember(name, value, &error)) Log::warningf("demo: {} not restored: {}", name, error);
  }
  demo().constants.clear();
}

void start(World& world) {
  DemoState& d = demo();
  d.requested = false;
  keepConstants();
  world.clear();  // the menu goes first, with the player's own store
  SettingsStore::beginScratch();
  AnalyticsService::setSuspended(true);  // the demo's play is not the player's
  GameConstants::activeMode = 2;
  GameConstants::activeLevel = d.level;
  GameConstants::activeCharacter = d.hero;
  if (!world.loadSceneNow("GamePlay")) {
    AnalyticsService::setSuspended(false);
    SettingsStore::endScratch();
    restoreConstants();
    world.loadSceneNow(AttractDemo::kMenuScene);
    return;
  }
  Log::infof("demo: level {} with hero {}", d.level, d.hero);
  if (!Templates::spawn(AttractDemo::kLabelTemplate, Vec3(0), math::identity())) Log::warning("demo: no label to show");
  d.bot = std::make_unique<bot::PlayerBot>();
  d.startedAt = world.time().unscaledTime;
  d.inputSeen = Input::outsideInputCount();
}

void stop(World& world, const char* why) {
  DemoState& d = demo();
  Log::infof("demo: ends ({})", why);
  d.bot->release();
  d.bot.reset();
  world.clear();  // the level goes while its writes still land in the throw-away store and send nothing
  AnalyticsService::setSuspended(false);
  SettingsStore::endScratch();
  restoreConstants();
  world.loadSceneNow(AttractDemo::kMenuScene);
  // The key, button or stick that ended the demo is spent: it does not go on to press the menu's focused
  // button (or its Back) as well. Held on, it counts again once let go and pressed anew.
  Input::reset();
}

}  // namespace

void AttractDemo::request(int level, int hero) {
  DemoState& d = demo();
  if (!d.allowed || d.bot) return;
  d.requested = true;
  d.level = level;
  d.hero = hero;
}

bool AttractDemo::running() { return demo().bot != nullptr; }

void AttractDemo::setAllowed(bool allowed) {
  demo().allowed = allowed;
  if (!allowed) demo().requested = false;
}

void AttractDemo::beforeFrame(World& world) {
  DemoState& d = demo();
  if (d.requested && !d.bot) {
    if (d.allowed && world.sceneName() == kMenuScene) start(world);
    d.requested = false;
    return;
  }
  if (!d.bot) return;
  if (world.sceneName() != "GamePlay") return stop(world, "the level was left");
  if (Input::outsideInputCount() != d.inputSeen) return stop(world, "input");
  if (d.bot->finishedFor() >= kAfterTheEnd) return stop(world, "the level is over");
  if (world.time().unscaledTime - d.startedAt >= kMaxSeconds) return stop(world, "time");
  {
    Physics::Look look;  // the bot only looks
    d.bot->beforeFrame(world);
  }
  d.inputSeen = Input::outsideInputCount();
}

}  // namespace sky
