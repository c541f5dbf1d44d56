// The free mode's frame: the headless gameplay scene in free mode (the real city), with the traffic
// manager's cars and pedestrians around the hero while he drives the taxi down the street. In the same run
// it times the floor of that world directly, the physics step of the same bodies (the cars' wheels
// included) plus the crowd update of the same navigation agents, and gives the frame as a ratio of it.
// Times are the thread's own run time (what one core spends). The timing is repeated within the run and
// each figure is the median over the repeats; the ratio's lowest and highest repeat are printed too.
//
//   bench_freemode              every figure
//   bench_freemode --frames=N   frames timed per repeat (default 300: ten seconds of play)
//   bench_freemode --repeats=N  repeats (default 5)
//   bench_freemode --block=N    frames in a block (default 30: a second of play)
//   bench_freemode --verbose    also each block's and each repeat's times
//   bench_freemode --police     the same with the police after him: two police cars driving after him and
//                               six armed officers running at him and firing (he cannot die meanwhile), from
//                               the start of the timing to its end: a car that comes within 30 m of him is put
//                               back where it started, before it could let out officers (at 10 m). What the
//                               frames held: police_cars, officers, officers_firing, officer_shots_per_s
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
#include "weapons/MuzzleFire.h"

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
// --police: a chasing car this close to the hero is put back (it lets out its officers at 10 m).
constexpr float kHoldBack = 30.0f;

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

// One timed frame, in a function of its own so that a profiler can collect these frames alone
// (valgrind --tool=callgrind --toggle-collect='*timedFrame*').
[[gnu::noinline]] void timedFrame(World& w) { w.runFrame(kFrame); }

// The floor of one block of `frames` frames that ran `steps` physics steps: the same steps spread over the
// frames as they fell, and a crowd update per frame. A function of its own for the same reason
// (--toggle-collect='*timedFloor*').
[[gnu::noinline]] void timedFloor(World& w, PhysicsSystem& physics, NavigationSystem& nav, float fixedDt, long steps,
                                  int frames) {
  for (long k = 0; k < frames; ++k) {
    for (long i = steps * k / frames; i < steps * (k + 1) / frames; ++i) physics.fixedStep(w, fixedDt);
    nav.update(w, kFrame);
  }
}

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
  int repeats = 5;
  int block = 30;  // frames in a block
  bool police = false;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--frames=", 0) == 0) frames = std::max(30, std::atoi(a.c_str() + 9));
    else if (a.rfind("--block=", 0) == 0) block = std::max(5, std::atoi(a.c_str() + 8));
    else if (a.rfind("--repeats=", 0) == 0) repeats = std::max(1, std::atoi(a.c_str() + 10));
    else if (a == "--police") police = true;
    else if (a == "--verbose") verbose = true;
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
  // The police cars of --police and where each started.
  struct Chaser {
    Ref<GameObject> car;
    Vec3 start;
  };
  std::vector<Chaser> chase;
  if (police) {
    GameObject* hero = w.find("Player", true);
    if (auto* h = hero->getComponent<HealthController>()) h->isImmortal = true;
    GameObject* system = w.findWithTag("system");
    Transform* under = system ? &system->transform() : nullptr;
    const Vec3 at = hero->transform().position();
    const Vec3 back = -hero->transform().forward();
    const Vec3 side = hero->transform().right();
    int made = 0;
    for (int i = 0; i < 2; ++i) {
      const Vec3 start = at + back * (60.0f + 25.0f * i) + Vec3(0, 2, 0);
      if (GameObject* car = Templates::spawn("PoliceChaseCar", start, math::identity(), under)) {
        chase.push_back({car, start});
        ++made;
      }
    }
    for (int i = 0; i < 6; ++i)
      made += Templates::spawn("ArmedOfficer", at + back * (15.0f + 4.0f * i) + side * (i % 2 ? 4.0f : -4.0f),
                               math::identity(), under) != nullptr;
    if (made != 8) {
      std::fprintf(stderr, "bench_freemode: the police could not be spawned\n");
      return 1;
    }
  }

  // Frames and the floor are timed in alternating blocks of a second of play, so that a change in how busy
  // the machine is falls on both alike. Each floor block runs exactly the physics steps its frames ran and
  // one crowd update per frame. A repeat is `frames` frames; its figures are the totals over its blocks, so
  // the frames that spawn or clear traffic count as they cost. The first block is a warm-up and not timed.
  PhysicsSystem& physics = w.system<PhysicsSystem>();
  NavigationSystem& nav = w.system<NavigationSystem>();
  const double fixedDt = w.time().fixedDeltaTime;
  const int blocksPerRepeat = (frames + block - 1) / block;
  std::vector<double> frameMs, floorMs, ratio;
  long cars = 0, people = 0, policeCars = 0, officers = 0, firing = 0, counted = 0;
  long shotsBefore = 0, shotsAfter = 0;
  GameObject* system = w.findWithTag("system");
  GameObject* hero = w.find("Player", true);
  // Officers' shots so far (the officers of the set-up stay the same objects throughout).
  auto shots = [&] {
    long n = 0;
    if (system)
      for (Transform* t : system->transform().children())
        if (auto* ai = t->gameObject().getComponent<EnemyAI>())
          if (MuzzleFire* gun = ai->muzzleFire.get()) n += gun->shotCount();
    return n;
  };
  int driven = 0;
  for (int repeat = -1; repeat < repeats; ++repeat) {
    double frameTotal = 0, floorTotal = 0;
    if (repeat == 0) shotsBefore = shots();
    for (int b = 0; b < (repeat < 0 ? 1 : blocksPerRepeat); ++b) {
      const double fixedBefore = w.time().fixedTime;
      double frameBlock = 0;
      for (int k = 0; k < block; ++k, ++driven) {
        Input::setAxis(Input::Source::Script, "Steer", (driven / 60) % 3 == 1 ? 0.25f : 0.0f);
        // Untimed: a police car come close is put back where it started (the floor's crowd updates move it
        // too, so this comes just before the frame).
        for (Chaser& c : chase) {
          GameObject* car = c.car.get();
          auto* agent = car ? car->getComponent<NavMeshAgent>() : nullptr;
          if (agent && math::distance(car->transform().position(), hero->transform().position()) < kHoldBack)
            agent->warp(c.start);
        }
        const auto t0 = Clock::now();
        timedFrame(w);
        frameBlock += msSince(t0);
        // Untimed: what the frame held.
        if (repeat < 0) continue;
        ++counted;
        cars += traffic->liveCars();
        people += traffic->livePedestrians();
        if (police && system)
          for (Transform* t : system->transform().children()) {
            auto* pc = t->gameObject().getComponent<PoliceCar>();
            policeCars += pc && !pc->officersOut() ? 1 : 0;
            auto* ai = t->gameObject().getComponent<EnemyAI>();
            officers += ai && !ai->isDead ? 1 : 0;
            MuzzleFire* gun = ai && !ai->isDead ? ai->muzzleFire.get() : nullptr;
            firing += gun && gun->shouldShow ? 1 : 0;
          }
      }
      const long steps = std::lround((w.time().fixedTime - fixedBefore) / fixedDt);
      // The floor: the same number of physics steps and a crowd update per frame, nothing else.
      const auto t0 = Clock::now();
      timedFloor(w, physics, nav, static_cast<float>(fixedDt), steps, block);
      const double floorBlock = msSince(t0);
      if (verbose)
        std::printf("block %d.%d: frames %.3f ms, floor %.3f ms (%ld steps)\n", repeat, b, frameBlock / block,
                    floorBlock / block, steps);
      if (verbose && police && system) {
        // Where the police stand at the block's end: metres from the hero, '!' for a gun firing.
        std::printf("  police at %.1f s:", w.time().time);
        const Vec3 at = hero->transform().position();
        for (Transform* t : system->transform().children()) {
          const float d = math::distance(t->position(), at);
          if (t->gameObject().getComponent<PoliceCar>()) std::printf(" car %.0f", d);
          if (auto* ai = t->gameObject().getComponent<EnemyAI>()) {
            MuzzleFire* gun = ai->muzzleFire.get();
            std::printf(" officer %.0f%s%s", d, ai->isDead ? " dead" : "", gun && gun->shouldShow ? "!" : "");
          }
        }
        std::printf("\n");
      }
      frameTotal += frameBlock;
      floorTotal += floorBlock;
    }
    if (repeat < 0) continue;
    const double n = static_cast<double>(blocksPerRepeat * block);
    frameMs.push_back(frameTotal / n);
    floorMs.push_back(floorTotal / n);
    ratio.push_back(floorTotal > 0 ? frameTotal / floorTotal : 0.0);
    if (verbose)
      std::printf("repeat %d: frame %.3f ms, floor %.3f ms, ratio %.3f\n", repeat, frameMs.back(), floorMs.back(),
                  ratio.back());
  }

  const double n = static_cast<double>(std::max(1L, counted));
  std::printf("freemode_floor_ms: %.3f\n", median(floorMs));
  std::printf("freemode_frame_ms: %.3f\n", median(frameMs));
  std::printf("traffic_cars: %.1f\n", static_cast<double>(cars) / n);
  std::printf("pedestrians: %.1f\n", static_cast<double>(people) / n);
  if (police) {
    shotsAfter = shots();
    std::printf("police_cars: %.1f\n", static_cast<double>(policeCars) / n);
    std::printf("officers: %.1f\n", static_cast<double>(officers) / n);
    std::printf("officers_firing: %.1f\n", static_cast<double>(firing) / n);
    std::printf("officer_shots_per_s: %.1f\n", static_cast<double>(shotsAfter - shotsBefore) / (n * kFrame));
  }
  std::printf("freemode_over_floor_min: %.3f\n", *std::min_element(ratio.begin(), ratio.end()));
  std::printf("freemode_over_floor_max: %.3f\n", *std::max_element(ratio.begin(), ratio.end()));
  std::printf("freemode_over_floor: %.3f\n", median(ratio));
  return 0;
}
