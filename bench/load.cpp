// Loading the gameplay scene (story level 1, as the menus start it) as the game's first scene: cold (no
// navigation cache in the player's data folder: the city's navigation mesh is built) and with the cache,
// each in a process of its own (nothing parsed before), and the first frame of play after it (the
// level's start). Times are wall-clock seconds, min and median of `--runs` (default 3) each: the cold
// load's mesh build runs on every core, so it follows how busy the machine is (the load average is
// printed with the figures).
//
//   bench_load               every figure
//   bench_load --runs=N      N runs of each
//   bench_load --one         one load in this process (what the runs above start), prints its times
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"
#include "state/GameConstants.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace sky;

namespace {

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Times {
  double load = 0, firstFrame = 0;
};

Times loadOnce() {
  Random::seed(1);
  GameConstants::resetToAppStart();
  GameConstants::assignMember("activeMode", GameConstantValue(int64_t{2}));
  GameConstants::assignMember("activeLevel", GameConstantValue(int64_t{1}));
  World w;
  Times t;
  auto t0 = Clock::now();
  if (!w.loadSceneNow("GamePlay")) {
    std::fprintf(stderr, "bench_load: the GamePlay scene cannot be loaded\n");
    std::exit(1);
  }
  t.load = secondsSince(t0);
  t0 = Clock::now();
  w.runFrame(1.0f / 30.0f);
  t.firstFrame = secondsSince(t0);
  return t;
}

void print(const char* name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%s_min: %.4f\n", name, v.front());
  std::printf("%s: %.4f\n", name, v[v.size() / 2]);
}

double loadAverage() {
  double a = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &a) != 1) a = 0;
    std::fclose(f);
  }
  return a;
}

}  // namespace

// Processor seconds (user and system, every thread) of the finished child processes so far.
double childCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  auto sec = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) * 1e-6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

// Runs `self --one` and reads its two times.
bool runChild(const std::string& self, Times& t) {
  std::string cmd = "'" + self + "' --one";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  int n = std::fscanf(p, "%lf %lf", &t.load, &t.firstFrame);
  return pclose(p) == 0 && n == 2;
}

int main(int argc, char** argv) {
  int runs = 3;
  bool one = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
    else if (a == "--one") one = true;
    else {
      std::fprintf(stderr, "bench_load: unknown argument '%s'\n", a.c_str());
      return 2;
    }
  }
  Log::setEcho(false);
  const auto home = std::filesystem::temp_directory_path() / "skylash-bench-load";
  std::filesystem::create_directories(home);
  Application::setPersistentDataPath(home.string());
  Application::setHeadless(true);
  scenedata::installProviders();
  GameConstants::loadAppConfig();

  if (one) {
    Times t = loadOnce();
    std::printf("%.6f %.6f\n", t.load, t.firstFrame);
    return 0;
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::vector<double> cold, coldCpu, cached, firstFrame;
  for (int i = 0; i < 2 * runs; ++i) {
    // Cold and cached in alternation, so that both see the same machine.
    const bool isCold = i % 2 == 0;
    std::error_code ec;
    if (isCold) std::filesystem::remove_all(home / "navmesh", ec);
    Times t;
    const double cpu0 = childCpuSeconds();
    if (!runChild(self, t)) {
      std::fprintf(stderr, "bench_load: a load failed\n");
      return 1;
    }
    (isCold ? cold : cached).push_back(t.load);
    if (isCold) coldCpu.push_back(childCpuSeconds() - cpu0);
    if (!isCold) firstFrame.push_back(t.firstFrame);
  }
  std::printf("load_average: %.1f\n", loadAverage());
  print("gameplay_load_cold_seconds", cold);
  // The whole cold process's processor time, all threads: what the build costs whatever the machine's load.
  print("gameplay_load_cold_process_cpu_seconds", coldCpu);
  print("gameplay_load_cached_seconds", cached);
  print("gameplay_first_frame_seconds", firstFrame);
  return 0;
}
