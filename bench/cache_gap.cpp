// What a gap between frames costs on this machine, with no game code at all.
//
// A pass chases pointers through a fixed working set in random order (so no prefetcher helps), once
// back to back and once after a 30 ms wait of the kind a frame cap or a drawn frame puts between two
// simulated frames: a busy spin that touches no memory, or a sleep. On a machine whose other work takes
// over the core's caches while we wait, the pass after the wait runs from memory however small the set
// is, and `gap_ratio_spin` is far above 1. The simulation's `sim_draw_ratio` in bench_play_view cannot
// fall below what this machine does to a loop that touches nothing but its own few hundred KB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Line {
  std::size_t next;
  char pad[64 - sizeof(std::size_t)];
};

// One cache line per element, linked in a random cycle through all of them.
std::vector<Line> makeChase(std::size_t kb) {
  std::size_t n = std::max<std::size_t>(kb * 1024 / sizeof(Line), 2);
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::mt19937 rng(1);
  std::shuffle(order.begin() + 1, order.end(), rng);
  std::vector<Line> lines(n);
  for (std::size_t i = 0; i < n; ++i) lines[order[i]].next = order[(i + 1) % n];
  return lines;
}

enum class Wait { None, Spin, Sleep };

// Median ms of one pass over the set, each pass after the given wait.
double medianPassMs(const std::vector<Line>& lines, Wait wait, double waitMs, int passes) {
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(passes));
  volatile std::size_t sink = 0;
  for (int p = 0; p < passes + 10; ++p) {
    if (wait == Wait::Spin) {
      auto until = Clock::now() + std::chrono::duration<double, std::milli>(waitMs);
      while (Clock::now() < until) {
      }
    } else if (wait == Wait::Sleep) {
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(waitMs));
    }
    auto t0 = Clock::now();
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) at = lines[at].next;
    sink = sink + at;
    if (p >= 10) ms.push_back(msSince(t0));  // the first passes warm the set up
  }
  std::nth_element(ms.begin(), ms.begin() + static_cast<long>(ms.size() / 2), ms.end());
  return ms[ms.size() / 2];
}

bool parseInt(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int kb = 256, passes = 100, waitMs = 30;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool ok = true;
    if (a.rfind("--kb=", 0) == 0) ok = parseInt(a.c_str() + 5, 4, 1 << 20, kb);
    else if (a.rfind("--passes=", 0) == 0) ok = parseInt(a.c_str() + 9, 5, 100000, passes);
    else if (a.rfind("--wait-ms=", 0) == 0) ok = parseInt(a.c_str() + 10, 1, 1000, waitMs);
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "bench_cache_gap: bad argument '%s' (takes --kb=N, --passes=N, --wait-ms=N)\n", a.c_str());
      return 2;
    }
  }
  std::vector<Line> lines = makeChase(static_cast<std::size_t>(kb));
  double back = medianPassMs(lines, Wait::None, 0, passes);
  double spin = medianPassMs(lines, Wait::Spin, waitMs, passes);
  double sleep = medianPassMs(lines, Wait::Sleep, waitMs, passes);
  std::printf("chase_kb: %d\n", kb);
  std::printf("wait_ms: %d\n", waitMs);
  std::printf("chase_ms_back_to_back: %.4f\n", back);
  std::printf("chase_ms_after_spin: %.4f\n", spin);
  std::printf("chase_ms_after_sleep: %.4f\n", sleep);
  std::printf("gap_ratio_spin: %.2f\n", back > 0 ? spin / back : 0);
  std::printf("gap_ratio_sleep: %.2f\n", back > 0 ? sleep / back : 0);
  return 0;
}
