// City benchmarks: generating the city, building its navigation mesh, loading the mesh from the cache, and
// one crowd update with 50, 200 and 1000 agents walking across the city.
#include "platform/navigation.h"
#include "platform/render_components.h"
#include "platform/scene.h"
#include "world/city/city_builder.h"
#include "world/city/city_layout.h"
#include "world/city/city_navigation.h"
#include "render/screenshot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

using namespace sky;
using namespace sky::city;

namespace {

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The folder is made on each call if it is not there yet. It sits under the system's temp
// directory and survives the process, so files from an earlier run may still be in it.
std::string benchDataDir() {
  auto dir = std::filesystem::temp_directory_path() / "skylash-bench-city";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// The getters form a lazy chain: mesh() pulls geometry(), which pulls layout(). Each result is a
// function-local static, built by whichever caller comes first and kept until exit, so the
// benchmarks and the headline figures work on the same city.
const CityLayout& layout() {
  static CityLayout l = generateCity(CityParams{});
  return l;
}
const NavMeshGeometry& geometry() {
  static NavMeshGeometry g = cityNavGeometry(layout());
  return g;
}
std::shared_ptr<NavMeshData> mesh() {
  static std::shared_ptr<NavMeshData> m = NavMeshData::build(geometry(), cityNavSettings());
  return m;
}
// The lambda runs once, on the first call, and saves the mesh before the path is handed out. It is
// saved under the key of the same geometry and settings that the loading code computes, so both
// sides must change together.
std::string cacheFile() {
  static std::string path = [] {
    std::string p = benchDataDir() + "/city.navmesh";
    mesh()->save(p, NavMeshData::cacheKey(geometry(), cityNavSettings()));
    return p;
  }();
  return path;
}

void BM_CityGenerate(benchmark::State& state) {
  for (auto _ : state) {
    CityLayout l = generateCity(CityParams{});
    benchmark::DoNotOptimize(l.buildings.data());
  }
}
BENCHMARK(BM_CityGenerate)->Unit(benchmark::kMillisecond);

// The World is created and destroyed inside the loop, so its teardown is part of the time.
void BM_CityBuildScene(benchmark::State& state) {
  for (auto _ : state) {
    World w;
    CityParams p;
    p.navigation = false;
    buildCity(w, p);
    benchmark::DoNotOptimize(w.objects().size());
  }
}
BENCHMARK(BM_CityBuildScene)->Unit(benchmark::kMillisecond);

// One frame of the built city with nothing moving (the cost of its static colliders in every step).
void BM_CityIdleFrame(benchmark::State& state) {
  World w;
  CityParams p;
  p.navigation = false;
  buildCity(w, p);
  // Three steps run before the loop, so work done only in a new world's first steps stays out of
  // the timing.
  w.step(3);
  for (auto _ : state) w.step(1, 1.0f / 30.0f);
}
BENCHMARK(BM_CityIdleFrame)->Unit(benchmark::kMillisecond);

void BM_NavMeshBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto m = NavMeshData::build(geometry(), cityNavSettings());
    benchmark::DoNotOptimize(m.get());
  }
}
// The fixed count stops the library from repeating the build until its minimum run time is filled.
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NavMeshLoadCached(benchmark::State& state) {
  // Path and key are worked out before the loop, so building, saving and computing the key are not
  // timed here, only the load.
  const std::string path = cacheFile();
  const uint64_t key = NavMeshData::cacheKey(geometry(), cityNavSettings());
  for (auto _ : state) {
    NavCacheStatus st;
    auto m = NavMeshData::load(path, key, &st);
    benchmark::DoNotOptimize(m.get());
  }
}
BENCHMARK(BM_NavMeshLoadCached)->Unit(benchmark::kMillisecond);

// A world with `n` agents on the city's sidewalks and streets, each walking to a far point.
struct CrowdWorld {
  World world;
  // Borrowed from `world`, so it must not outlive it; a CrowdWorld stays where it was built,
  // behind a unique_ptr.
  NavigationSystem* nav = nullptr;
  std::vector<Vec3> spots;

  explicit CrowdWorld(int n) {
    nav = &world.system<NavigationSystem>();
    nav->setNavMesh(mesh());
    const auto& l = layout();
    for (const WalkNode& node : l.walkNodes) spots.push_back(node.position);
    for (int i = 0; i < n; ++i) {
      GameObject* o = world.createObject("Walker " + std::to_string(i));
      // Large multipliers scatter the agents without a random generator, so each run gets the same
      // crowd. With 1000 spots, agent 1 starts at 7919 % 1000 = 919 and walks to 104746 % 1000 =
      // 746. The modulo needs at least one walk node.
      o->transform().setPosition(spots[(static_cast<size_t>(i) * 7919u) % spots.size()]);
      auto* a = o->addComponent<NavMeshAgent>();
      // Speeds cycle through 1.5, 1.8, 2.1, 2.4 and 2.7, so neighbours in the list do not move in
      // step.
      a->speed = 1.5f + static_cast<float>(i % 5) * 0.3f;
      a->radius = 0.4f;
      a->setDestination(spots[(static_cast<size_t>(i) * 104729u + 17u) % spots.size()]);
    }
    world.step(30);  // paths found, everybody under way
  }
};

std::map<int, std::unique_ptr<CrowdWorld>>& crowds() {
  static std::map<int, std::unique_ptr<CrowdWorld>> m;
  return m;
}
// `c` refers to the map's own slot, which starts out null, so the assignment stores the new crowd
// for later calls. The library may call a benchmark several times, and the costly set-up is then
// paid once per agent count.
CrowdWorld& crowd(int n) {
  auto& c = crowds()[n];
  if (!c) c = std::make_unique<CrowdWorld>(n);
  return *c;
}

// Updating the navigation system directly leaves the rest of the world's frame out of the time.
// The agents keep walking from one iteration to the next.
void BM_CrowdUpdate(benchmark::State& state) {
  CrowdWorld& c = crowd(static_cast<int>(state.range(0)));
  for (auto _ : state) c.nav->update(c.world, 1.0f / 30.0f);
  state.counters["agents"] = static_cast<double>(c.nav->agentCount());
}
BENCHMARK(BM_CrowdUpdate)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// Takes a copy, so the caller's samples keep their order. An even count gives the upper middle
// value (index 30 of 60), and the vector must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Pictures of the city: from above, a street at eye level, the Shanti Building from below.
int screenshots(const std::string& dir) {
  World w;
  CityParams p;
  p.navigation = false;
  CityLayout l;
  buildCity(w, p, &l);
  GameObject* sun = w.createObject("Sun");
  sun->transform().setRotation(math::euler(48, -35, 0));
  sun->addComponent<Light>();
  GameObject* env = w.createObject("Look");
  auto* look = env->addComponent<RenderSettings>();
  GameObject* camObj = w.createObject("Camera");
  auto* cam = camObj->addComponent<Camera>();
  // Beyond the largest fogEnd below (2600), so the fog is complete before the far plane cuts
  // anything off.
  cam->farClipPlane = 3000;
  cam->setActive();
  w.step(1);
  struct Shot {
    const char* file;
    Vec3 from, at;
    float fogStart, fogEnd, fov;
  };
  const Vec3 shanti = l.place(places::kShantiBuilding)->position;
  const float street = l.roadLine(l.params.blocks / 2);
  const Shot shots[] = {
      {"city_above.png", Vec3(-620, 560, -760), Vec3(30, 0, 60), 900, 2600, 50},
      {"city_street.png", Vec3(street + 4.6f, 1.7f, l.roadLine(l.params.blocks / 2 - 2) + 30),
       Vec3(street - 1, 9, l.roadLine(l.params.blocks / 2 + 2)), 150, 650, 60},
      {"city_shanti.png", shanti + Vec3(-36, 1.7f, -62), shanti + Vec3(0, 70, 0), 200, 900, 70},
  };
  // One world serves every shot, with only camera and fog changed between them. A failed shot is
  // counted and the rest are still tried; the exit code then becomes 1.
  int failures = 0;
  for (const Shot& s : shots) {
    camObj->transform().setPosition(s.from);
    camObj->transform().lookAt(s.at);
    cam->fieldOfView = s.fov;
    look->fogStart = s.fogStart;
    look->fogEnd = s.fogEnd;
    look->shadowDistance = s.fogStart;
    std::string error, path = dir + "/" + s.file;
    if (render::saveScreenshot(w, path, &error)) {
      std::printf("wrote %s\n", path.c_str());
    } else {
      std::printf("screenshot %s failed: %s\n", path.c_str(), error.c_str());
      ++failures;
    }
  }
  render::shutdownOffscreen();
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Log::setEcho(false);
  // bench_city --screenshots=DIR draws the city's pictures instead of timing it.
  for (int i = 1; i < argc; ++i)
    if (std::string a = argv[i]; a.rfind("--screenshots=", 0) == 0) return screenshots(a.substr(14));
  Application::setPersistentDataPath(benchDataDir());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Headline figures, each the median of a few runs.
  std::vector<double> gen, build, load;
  for (int i = 0; i < 5; ++i) {
    auto t0 = Clock::now();
    CityLayout l = generateCity(CityParams{});
    NavMeshGeometry g = cityNavGeometry(l);
    World w;
    CityParams p;
    p.navigation = false;
    buildCity(w, p);
    // The sample is taken before the World goes out of scope, so teardown is not counted, unlike
    // in BM_CityBuildScene.
    gen.push_back(secondsSince(t0));
  }
  for (int i = 0; i < 3; ++i) {
    auto t0 = Clock::now();
    auto m = NavMeshData::build(geometry(), cityNavSettings());
    build.push_back(secondsSince(t0));
  }
  const uint64_t key = NavMeshData::cacheKey(geometry(), cityNavSettings());
  for (int i = 0; i < 5; ++i) {
    auto t0 = Clock::now();
    NavCacheStatus st;
    // If a benchmark filter skipped the cached load, the first call to cacheFile() also writes the
    // file within the timed part. The median of five drops that one slow sample.
    auto m = NavMeshData::load(cacheFile(), key, &st);
    load.push_back(secondsSince(t0));
  }
  std::map<int, double> crowdMs;
  for (int n : {50, 200, 1000}) {
    // The same crowd BM_CrowdUpdate used, if it ran, walking on from where it stopped; 60 updates
    // are two more seconds of walking.
    CrowdWorld& c = crowd(n);
    std::vector<double> t;
    for (int i = 0; i < 60; ++i) {
      auto t0 = Clock::now();
      c.nav->update(c.world, 1.0f / 30.0f);
      t.push_back(secondsSince(t0) * 1000.0);
    }
    crowdMs[n] = median(t);
  }
  // A frame's cost with the city's static content built twice over (the same places: static pairs are
  // never tested), against once: what exists but does not move should cost nothing.
  double idle[2];
  for (int copies = 1; copies <= 2; ++copies) {
    World w;
    CityParams p;
    p.navigation = false;
    for (int c = 0; c < copies; ++c) buildCity(w, p);
    w.step(3);
    std::vector<double> t;
    for (int i = 0; i < 150; ++i) {
      auto t0 = Clock::now();
      w.runFrame(1.0f / 30.0f);
      t.push_back(secondsSince(t0) * 1000.0);
    }
    idle[copies - 1] = median(t);
  }
  std::printf("city_idle_frame_ms: %.4f\n", idle[0]);
  std::printf("city_idle_frame_ms_doubled: %.4f\n", idle[1]);
  // Near 1 means the second copy costs nothing; near 2 would mean the frame's cost grows with
  // static content.
  std::printf("city_doubled_static_ratio: %.3f\n", idle[0] > 0 ? idle[1] / idle[0] : 0);
  std::printf("city_buildings: %zu\n", layout().buildings.size());
  std::printf("navmesh_tiles: %d\n", mesh()->tileCount());
  std::printf("navmesh_polygons: %d\n", mesh()->polygonCount());
  std::printf("city_generate_seconds: %.4f\n", median(gen));
  std::printf("navmesh_build_seconds: %.4f\n", median(build));
  std::printf("navmesh_load_cached_seconds: %.4f\n", median(load));
  // These keys must be in the loop's list above, since operator[] would insert a missing one and
  // print 0.
  std::printf("crowd_update_ms_50: %.3f\n", crowdMs[50]);
  std::printf("crowd_update_ms_200: %.3f\n", crowdMs[200]);
  std::printf("crowd_update_ms_1000: %.3f\n", crowdMs[1000]);
  return 0;
}
