// One frame of a world of 10,000 objects, each with a behaviour that updates every frame and has a
// delayed call every second.
#include "platform/scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace sky;

namespace {

class Ticker : public Behaviour {
  SKY_TYPE(Ticker, Behaviour)
  float acc = 0;
  int ticks = 0;
  void start() override { invokeRepeating("Tick", Random::range(0.0f, 1.0f), 1.0f); }
  void update() override {
    acc += Time::deltaTime();
    transform().setLocalPosition({acc, 0, 0});
  }
  void Tick() { ++ticks; }
};
void Ticker::reflect(Reflector<Ticker>& r) { r.bind("Tick", &Ticker::Tick); }
SKY_REGISTER(Ticker)

void buildWorld(World& w, int n) {
  for (int i = 0; i < n; ++i) w.createObject("o")->addComponent<Ticker>();
  w.step(2);
}

void BM_Frame10k(benchmark::State& state) {
  Log::setEcho(false);
  World w;
  buildWorld(w, 10000);
  for (auto _ : state) w.runFrame(1.0f / 30);
}
BENCHMARK(BM_Frame10k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Headline figure: mean over 300 frames (10 s of game time, so every delayed call fires 10 times).
  Log::setEcho(false);
  World w;
  buildWorld(w, 10000);
  auto t0 = std::chrono::steady_clock::now();
  const int frames = 300;
  w.step(frames);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
  std::printf("runtime_frame_ms_10k: %.3f\n", ms);
  return 0;
}
