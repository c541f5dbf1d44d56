// The free mode's frame: the headless gameplay scene in free mode (the real city), with the traffic
// manager's cars and pedestrians around the hero while he drives the taxi down the street. In the same run
// it times the floor of that world directly, the physics step of the same bodies (the cars' wheels
// included) plus the crowd update of the same navigation agents, and gives the frame as a ratio of it.
// Frames cost unevenly (one or two physics steps, spawns), so each figure is the median over one-second
// blocks of the mean frame in the block.
//
//   bench_freemode              every figure
//   bench_freemode --frames=N   frames timed (default 300: ten seconds of play)
#include "platform/kits/traffic/traffic_spawner.h"
#include "platform/kits/vehicle/vehicle_entry.h"
#include "platform/input.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/scene/data/scene_data.h"
#include "state/GameConstants.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace sky;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 30.0f;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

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
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--frames=", 0) == 0) frames = std::max(30, std::atoi(a.c_str() + 9));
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
  auto* traffic = w.findObjectOfType<TrafficSpawner>();
  if (!traffic) {
    std::fprintf(stderr, "bench_freemode: the scene has no traffic manager\n");
    return 1;
  }
  // He drives on at a steady part throttle, steering a little now and then; the traffic fills in first.
  Input::setAxis(Input::Source::Script, "Throttle", 0.5f);
  w.step(90, kFrame);

  // Frames and the floor are timed in alternating blocks of a second each, so that a change in how busy
  // the machine is falls on both alike; the figures are medians.
  PhysicsSystem& physics = w.system<PhysicsSystem>();
  NavigationSystem& nav = w.system<NavigationSystem>();
  const float fixedDt = w.time().fixedDeltaTime;
  std::vector<double> frame, floor;
  int cars = 0, people = 0;
  double stepsOwed = 0;
  for (int done = 0; done < frames;) {  // whole blocks of 30 frames
    auto t0 = Clock::now();
    for (int k = 0; k < 30; ++k, ++done) {
      Input::setAxis(Input::Source::Script, "Steer", (done / 60) % 3 == 1 ? 0.25f : 0.0f);
      w.runFrame(kFrame);
      cars += traffic->liveCars();
      people += traffic->livePedestrians();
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
  std::printf("freemode_over_floor: %.3f\n", floorMs > 0 ? frameMs / floorMs : 0.0);
  return 0;
}
