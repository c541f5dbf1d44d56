// The free mode's frame: the headless gameplay scene in free mode (the real city), with the traffic
// manager's cars and pedestrians around the hero while he drives the taxi down the street. In the same run
// it times the floor of that world directly, the physics step of the same bodies (the cars' wheels
// included) plus the crowd update of the same navigation agents, and gives the frame as a ratio of it.
// Frames cost unevenly (one or two physics steps, spawns), so each figure is the median over one-second
// blocks of the mean frame in the block. Times are the thread's own run time (what one core spends).
//
//   bench_freemode              every figure
//   bench_freemode --frames=N   frames timed (default 300: ten seconds of play)
//   bench_freemode --police     the same with the police after him: two police cars and six armed officers
//                               chasing from the start of the timing (the hero cannot die meanwhile)
#include "enemies/EnemyAI.h"
#include "missions/PoliceCar.h"
#include "platform/kits/character/health_controller.h"
#include "platform/kits/traffic/traffic_spawner.h"
#include "platform/kits/vehicle/vehicle_entry.h"
#include "platform/input.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/scene/data/scene_data.h"
#include "state/GameConstants.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace sky;

namespace {

constexpr float kFrame = 1.0f / 30.0f;

// The time this thread has run (not the wall clock): on a shared machine the waits for a core that other
// processes hold would otherwise count as frame time, and fall unevenly on the frames and the floor.
struct Clock {
  using time_point = double;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  }
};

double msSince(Clock::time_point t0) { return Clock::now() - t0; }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Free mode as the menus start it, with the hero seated in the taxi at its parking place.
bool startDriving(World& w) {
  Random::seed(1);
  GameConstants::resetToAppStart();
  GameConstants::assignMember("activeMode", GameConstantValue(int64_t{1}));
  if (!w.loadSceneNow("GamePlay")) return false;
  w.step(2, kFrame);
  GameObject* hero = w.find("Player", true);
  GameObject* taxi = w.find("Taxi", true);
  auto* entry = hero ? hero->getComponent<VehicleEntry>() : nullptr;
  auto* car = taxi ? taxi->getComponent<VehicleController>() : nullptr;
  if (!entry || !car) return false;
  hero->transform().setPosition(car->doorHandle->transform().position());
  w.step(1, kFrame);
  if (!entry->enter(*car)) return false;
  for (int i = 0; i < 150 && !entry->driving(); ++i) w.step(1, kFrame);
  return entry->driving();
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  bool police = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--frames=", 0) == 0) frames = std::max(30, std::atoi(a.c_str() + 9));
    else if (a == "--police") police = true;
    else {
      std::fprintf(stderr, "bench_freemode: unknown argument '%s'\n", a.c_str());
      return 2;
    }
  }
  Log::setEcho(false);
  auto home = std::filesystem::temp_directory_path() / "skylash-bench-freemode";
  std::filesystem::create_directories(home);
  Application::setPersistentDataPath(home.string());
  Application::setHeadless(true);
  scenedata::installProviders();
  GameConstants::loadAppConfig();

  World w;
  if (!startDriving(w)) {
    std::fprintf(stderr, "bench_freemode: the hero could not be put in the taxi of the free mode\n");
    return 1;
  }
  // The city's traffic manager (the police's spawner on the camera is another fleet on the same kit).
  TrafficSpawner* traffic = nullptr;
  for (TrafficSpawner* s : w.findObjectsOfType<TrafficSpawner>())
    if (s->player) traffic = s;
  if (!traffic) {
    std::fprintf(stderr, "bench_freemode: the scene has no traffic manager\n");
    return 1;
  }
  // He drives on at a steady part throttle, steering a little now and then; the traffic fills in first.
  Input::setAxis(Input::Source::Script, "Throttle", 0.5f);
  w.step(90, kFrame);
  if (police) {
    GameObject* hero = w.find("Player", true);
    if (auto* h = hero->getComponent<HealthController>()) h->isImmortal = true;
    GameObject* system = w.findWithTag("system");
    Transform* under = system ? &system->transform() : nullptr;
    const Vec3 at = hero->transform().position();
    const Vec3 back = -hero->transform().forward();
    const Vec3 side = hero->transform().right();
    int made = 0;
    for (int i = 0; i < 2; ++i)
      made += Templates::spawn("PoliceChaseCar", at + back * (60.0f + 25.0f * i) + Vec3(0, 2, 0), math::identity(),
                               under) != nullptr;
    for (int i = 0; i < 6; ++i)
      made += Templates::spawn("ArmedOfficer", at + back * (15.0f + 4.0f * i) + side * (i % 2 ? 4.0f : -4.0f),
                               math::identity(), under) != nullptr;
    if (made != 8) {
      std::fprintf(stderr, "bench_freemode: the police could not be spawned\n");
      return 1;
    }
  }

  // Frames and the floor are timed in alternating blocks of a second each, so that a change in how busy
  // the machine is falls on both alike; the figures are medians.
  PhysicsSystem& physics = w.system<PhysicsSystem>();
  NavigationSystem& nav = w.system<NavigationSystem>();
  const float fixedDt = w.time().fixedDeltaTime;
  std::vector<double> frame, floor;
  int cars = 0, people = 0, policeCars = 0, officers = 0;
  GameObject* system = w.findWithTag("system");
  double stepsOwed = 0;
  for (int done = 0; done < frames;) {  // whole blocks of 30 frames
    auto t0 = Clock::now();
    for (int k = 0; k < 30; ++k, ++done) {
      Input::setAxis(Input::Source::Script, "Steer", (done / 60) % 3 == 1 ? 0.25f : 0.0f);
      w.runFrame(kFrame);
      cars += traffic->liveCars();
      people += traffic->livePedestrians();
      if (police && system)
        for (Transform* t : system->transform().children()) {
          policeCars += t->gameObject().getComponent<PoliceCar>() ? 1 : 0;
          auto* ai = t->gameObject().getComponent<EnemyAI>();
          officers += ai && !ai->isDead ? 1 : 0;
        }
    }
    frame.push_back(msSince(t0) / 30);
    // The floor: the physics step and the crowd update alone, as often per frame as the frames ran them
    // (five fixed steps every three frames).
    t0 = Clock::now();
    for (int k = 0; k < 30; ++k) {
      stepsOwed += kFrame / fixedDt;
      for (; stepsOwed >= 1.0 - 1e-6; stepsOwed -= 1.0) physics.fixedStep(w, fixedDt);
      nav.update(w, kFrame);
    }
    floor.push_back(msSince(t0) / 30);
  }

  const double frameMs = median(frame), floorMs = median(floor);
  std::printf("freemode_floor_ms: %.3f\n", floorMs);
  std::printf("freemode_frame_ms: %.3f\n", frameMs);
  std::printf("traffic_cars: %.1f\n", static_cast<double>(cars) / static_cast<double>(frame.size() * 30));
  std::printf("pedestrians: %.1f\n", static_cast<double>(people) / static_cast<double>(frame.size() * 30));
  if (police) {
    const double n = static_cast<double>(frame.size() * 30);
    std::printf("police_cars: %.1f\n", policeCars / n);
    std::printf("officers: %.1f\n", officers / n);
  }
  std::printf("freemode_over_floor: %.3f\n", floorMs > 0 ? frameMs / floorMs : 0.0);
  return 0;
}
