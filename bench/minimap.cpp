// Minimap benchmarks: painting the city's map picture (the load-time cost, paid once per city) and one
// frame of the round map with the free mode's markers (the per-frame cost, paid in every frame of play).
#include "platform/kits/minimap/minimap.h"
#include "platform/render_components.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "world/city/city_layout.h"
#include "world/city/city_minimap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace sky;

namespace {

using Clock = std::chrono::steady_clock;

const city::CityLayout& cityLayout() {
  static city::CityLayout l = city::generateCity(city::CityParams{});
  return l;
}

// A fresh plan each call (its bounds nudged), so that the picture cache never answers.
double paintSeconds(MinimapLayout& plan, int i) {
  plan.boundsMax.x += 0.001f * static_cast<float>(i + 1);
  const auto t0 = Clock::now();
  auto p = plan.picture(1024);
  benchmark::DoNotOptimize(p->rgba.data());
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The HUD's round map with `markers` markers spread over the city around a hero, as in the free mode.
struct MapWorld {
  World world;
  Minimap* map = nullptr;
  explicit MapWorld(int markers) {
    UI::setScreenSize(1280, 720);
    GameObject* city = world.createObject("City");
    city::fillMinimapLayout(cityLayout(), *city->addComponent<MinimapLayout>());
    GameObject* hero = world.createObject("Hero");
    hero->addComponent<MinimapMarker>()->icon = "hero";
    world.createObject("Camera")->addComponent<Camera>();
    GameObject* canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* mini = world.createObject("Minimap", &canvas->transform());
    mini->addComponent<UIRect>()->anchorAt({1, 1}, {-124, -124}, {220, 220});
    GameObject* image = world.createObject("Map", &mini->transform());
    image->addComponent<UIRect>()->stretch();
    map = mini->addComponent<Minimap>();
    map->target = hero;
    map->mapImage = image->addComponent<RawImage>();
    const char* kinds[] = {"missionGiver", "police", "jobPickup", "dropOff", "garage", "objective"};
    for (int i = 0; i < markers; ++i) {
      GameObject* o = world.createObject("Marker");
      // Half within the round map's range, half beyond it.
      const float r = (i % 2 ? 60.0f : 400.0f) + static_cast<float>(i);
      const float a = static_cast<float>(i) * 2.4f;
      o->transform().setPosition({r * std::cos(a), 0, r * std::sin(a)});
      o->addComponent<MinimapMarker>()->icon = kinds[i % 6];
    }
    world.step();
  }
};

void BM_MinimapPaint(benchmark::State& state) {
  MinimapLayout plan;
  city::fillMinimapLayout(cityLayout(), plan);
  int i = 0;
  for (auto _ : state) paintSeconds(plan, i++);
}
BENCHMARK(BM_MinimapPaint)->Unit(benchmark::kMillisecond);

void BM_MinimapFrame(benchmark::State& state) {
  MapWorld w(static_cast<int>(state.range(0)));
  for (auto _ : state) w.map->update();
}
BENCHMARK(BM_MinimapFrame)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  Log::setEcho(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  MinimapLayout plan;
  city::fillMinimapLayout(cityLayout(), plan);
  std::vector<double> paint;
  for (int i = 0; i < 7; ++i) paint.push_back(paintSeconds(plan, i));
  std::vector<double> frame;
  MapWorld w(40);
  for (int run = 0; run < 7; ++run) {
    const int n = 2000;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) w.map->update();
    frame.push_back(std::chrono::duration<double>(Clock::now() - t0).count() / n);
  }
  std::printf("minimap_plan_rects: %zu\n", plan.rects.size());
  std::printf("minimap_paint_ms: %.3f\n", median(paint) * 1000);
  std::printf("minimap_frame_us_40_markers: %.3f\n", median(frame) * 1e6);
  return 0;
}
