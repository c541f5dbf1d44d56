// A fight in the gameplay scene (story level 1, headless): 20 enemies of every kind around the hero,
// chasing, punching, shooting and firing laser volleys at him, with 10 of the hero's power bolts in flight
// at all times. The same world is first timed with the enemies inactive (the idle frame), then fighting,
// so that both figures come from one run on one machine state.
//
//   bench_fight               fight_frame_ms, idle_frame_ms, fight_over_idle
//   bench_fight --frames=N    frames timed for each (default 300, 10 s of play)
#include "enemies/AICharacter.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyBrawler.h"
#include "enemies/RobotController.h"
#include "gameplay/GamePlayManager.h"
#include "platform/kits/character/health_controller.h"
#include "platform/scene/data/scene_data.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "weapons/MuzzleFire.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace sky;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 30.0f;

// The mix of the story levels' enemies: 20 in all.
const char* const kEnemies[] = {"IceMonster", "Orc",        "Punk",         "IceMonster", "Orc",
                                "Punk",       "Gangster",   "Gangster",     "Gangster",   "Gunman",
                                "Gunman",     "ArmedOfficer", "ArmedOfficer", "AlienRobot", "AlienRobot",
                                "AlienRobot", "RobotGorilla", "RobotGorilla", "IceMonster", "Gangster"};
constexpr int kEnemyCount = sizeof(kEnemies) / sizeof(kEnemies[0]);
constexpr int kBolts = 10;

// Story level 1 as the menus start it, the mission read.
bool loadLevel(World& w) {
  Random::seed(1);
  GameConstants::resetToAppStart();
  GameConstants::activeMode = 2;
  GameConstants::activeLevel = 1;
  if (!w.loadSceneNow("GamePlay")) return false;
  w.step(1, kFrame);
  GameObject* ok = w.find("Panels/MissionDialog/Box/OkBtn", true);
  if (auto* b = ok ? ok->getComponent<Button>() : nullptr) b->click();
  w.step(15, kFrame);
  return true;
}

// Enemies in a ring 7 to 16 m around the hero, facing him, inactive until the fight starts. They get
// far more health than in play, so that the fight lasts the whole measurement.
std::vector<GameObject*> spawnEnemies(GameObject& hero) {
  std::vector<GameObject*> out;
  Vec3 c = hero.transform().position();
  for (int i = 0; i < kEnemyCount; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / kEnemyCount;
    float r = 7.0f + 9.0f * static_cast<float>(i % 4) / 3.0f;
    Vec3 at = c + Vec3(std::sin(a) * r, 0, std::cos(a) * r);
    GameObject* e = Templates::spawn(kEnemies[i], at, math::lookRotation(c - at));
    if (!e) continue;
    if (auto* b = e->getComponent<EnemyBrawler>()) b->currentHealth = 1000000;
    if (auto* g = e->getComponent<EnemyAI>()) g->currentHealth = 1000000, g->playerDetected = true;
    if (auto* r2 = e->getComponent<RobotController>()) r2->currentHealth = 1000000, r2->playerDetected = true;
    if (auto* k = e->getComponent<AICharacter>()) k->setMaxHealth(1000000), k->setCurrentHealth(1000000);
    e->setActive(false);
    out.push_back(e);
  }
  return out;
}

// Keeps `kBolts` of the hero's power bolts flying out from him across the fight.
struct Bolts {
  std::vector<Ref<GameObject>> live;
  int fired = 0;
  void topUp(World& w, GameObject& hero) {
    live.erase(std::remove_if(live.begin(), live.end(), [](const Ref<GameObject>& r) { return !r; }), live.end());
    while (static_cast<int>(live.size()) < kBolts) {
      float a = 2.39996f * static_cast<float>(fired++);
      Vec3 from = hero.transform().position() + Vec3(0, 1.3f, 0);
      Quat q = math::lookRotation(Vec3(std::sin(a), 0.02f, std::cos(a)));
      GameObject* b = Templates::spawn("haduKinObj", from + q * Vec3(0, 0, 1.2f), q);
      if (!b) return;
      w.destroy(b, 3);
      live.emplace_back(b);
    }
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<double> timeFrames(World& w, int frames, GameObject* hero, Bolts* bolts) {
  std::vector<double> t;
  t.reserve(frames);
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock::now();
    if (bolts) bolts->topUp(w, *hero);
    w.runFrame(kFrame);
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(10, std::atoi(argv[i] + 9));
  Log::setEcho(false);
  Application::setHeadless(true);
  scenedata::installProviders();

  World w;
  if (!loadLevel(w)) {
    std::fprintf(stderr, "bench_fight: the GamePlay scene did not load\n");
    return 1;
  }
  auto* gpm = w.findObjectOfType<GamePlayManager>(true);
  GameObject* hero = gpm ? gpm->player.get() : nullptr;
  if (!hero) {
    std::fprintf(stderr, "bench_fight: the scene has no hero\n");
    return 1;
  }
  if (auto* h = hero->getComponent<HealthController>()) h->isImmortal = true;
  // The level's own two monsters would join either measurement; the fight brings its own.
  for (const char* name : {"Levels/Level1/Ice Monster 1", "Levels/Level1/Ice Monster 2"})
    if (GameObject* m = w.find(name, true)) m->setActive(false);
  std::vector<GameObject*> enemies = spawnEnemies(*hero);
  if (static_cast<int>(enemies.size()) != kEnemyCount) {
    std::fprintf(stderr, "bench_fight: %d of %d enemies spawned\n", static_cast<int>(enemies.size()), kEnemyCount);
    return 1;
  }
  w.step(30, kFrame);
  double idle = median(timeFrames(w, frames, hero, nullptr));

  for (GameObject* e : enemies) e->setActive(true);
  Bolts bolts;
  timeFrames(w, 60, hero, &bolts);  // everyone engaged and the first volleys in the air
  double fight = median(timeFrames(w, frames, hero, &bolts));

  // What the fight did, so that a quiet fight cannot pass for a cheap one.
  int engaged = 0, volleys = 0, shots = 0;
  for (GameObject* e : enemies) {
    if (auto* b = e->getComponent<EnemyBrawler>(); b && b->playerDetected) ++engaged;
    if (auto* g = e->getComponent<EnemyAI>(); g && g->playerDetected) ++engaged;
    if (auto* r = e->getComponent<RobotController>(); r && r->playerDetected) ++engaged, volleys += r->volleysFired();
    if (auto* k = e->getComponent<AICharacter>(); k && k->currentTarget()) ++engaged;
    for (MuzzleFire* m : e->getComponentsInChildren<MuzzleFire>(true)) shots += m->shotCount();
  }
  int blows = 0;
  for (const LogLine& l : Log::lines()) blows += l.text.rfind("gameobject: ", 0) == 0;
  std::printf("enemies_engaged: %d\n", engaged);
  std::printf("laser_volleys: %d\n", volleys);
  std::printf("gun_shots: %d\n", shots);
  std::printf("brawler_hits_taken: %d\n", blows);
  std::printf("bolts_fired: %d\n", bolts.fired);
  std::printf("idle_frame_ms: %.3f\n", idle);
  std::printf("fight_frame_ms: %.3f\n", fight);
  std::printf("fight_over_idle: %.3f\n", idle > 0 ? fight / idle : 0.0);
  return 0;
}
