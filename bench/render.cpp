// Frames per second of the renderer at 1280x720 on whatever GL ES 3 the machine has (Mesa llvmpipe
// through SDL's offscreen driver when there is no display): a city of 3,000 buildings and 100 figures
// seen from street level, with the sun's shadows, drawn instanced and then with one draw per object.
// The figure is the median frame time's rate, so that bursts of other work on the machine count less;
// llvmpipe shades on every core, so the figures depend on how busy the machine is (LP_NUM_THREADS=1
// gives a steadier, single-core comparison).
#include "offscreen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace sky;

struct Setup {
  bench::Offscreen out;
  std::unique_ptr<World> world;
  std::unique_ptr<World> bare;  // the same 3,000 buildings as plain grey boxes: a reference point
  bool ok = false;
  std::string error;
};

Setup& setup() {
  static Setup s = [] {
    Setup x;
    if (!x.out.open()) {
      x.error = x.out.error;
      return x;
    }
    Log::setEcho(false);
    x.world = std::make_unique<World>();
    World& w = *x.world;
    uint32_t seed = 12345;
    auto rnd = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    GameObject* sun = w.createObject("Sun");
    sun->addComponent<Light>();
    sun->transform().setEulerAngles({45, -35, 0});
    GameObject* ground = w.createObject("Ground");
    auto* g = ground->addComponent<MeshRenderer>();
    g->mesh = "plane";
    g->materials = {"road"};
    g->castShadows = false;
    ground->transform().setLocalScale({300, 1, 300});
    // 60 x 50 buildings on a 30 m grid, streets between them.
    const char* walls[] = {"concrete", "brick", "glass_tower", "sandstone"};
    for (int i = 0; i < 60; ++i)
      for (int j = 0; j < 50; ++j) {
        GameObject* b = w.createObject("Building");
        auto* r = b->addComponent<MeshRenderer>();
        r->mesh = "building";
        r->materials = {walls[(i * 7 + j * 3) % 4]};
        float h = rnd() < 0.2f ? 40 + rnd() * 50 : 10 + rnd() * 25;
        b->transform().setPosition({(i - 30) * 30.0f + 15, 0, (j - 5) * 30.0f});
        b->transform().setLocalScale({16 + rnd() * 6, h, 16 + rnd() * 6});
      }
    // 100 figures on the street ahead of the camera.
    for (int k = 0; k < 100; ++k) {
      GameObject* f = w.createObject("Figure");
      auto* r = f->addComponent<SkinnedMeshRenderer>();
      r->tint = Color(0.5f + rnd() * 0.5f, 0.5f + rnd() * 0.5f, 0.5f + rnd() * 0.5f);
      f->transform().setPosition({-6 + rnd() * 12, 0, 2 + rnd() * 80});
      f->transform().setEulerAngles({0, rnd() * 360, 0});
    }
    GameObject* cam = w.createObject("Camera");
    auto* c = cam->addComponent<Camera>();
    c->farClipPlane = 1000;
    cam->transform().setPosition({0, 1.7f, -4});
    cam->transform().setEulerAngles({3, 0, 0});
    w.step();

    x.bare = std::make_unique<World>();
    bench::buildBareBoxes(*x.bare);
    x.ok = true;
    return x;
  }();
  return s;
}

double g_fps[3] = {0, 0, 0};

// kind 0: the city instanced, 1: the city one draw per object, 2: bare boxes instanced without shadows.
void drawFrames(benchmark::State& state, int kind) {
  Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  World& world = kind == 2 ? *s.bare : *s.world;
  s.out.renderer->options = render::RenderOptions{};
  s.out.renderer->options.instancing = kind != 1;
  s.out.renderer->options.shadows = kind != 2;
  // For comparisons by hand: SKY_BENCH_NO_SHADOWS=1, SKY_BENCH_SHADOW_MAP=2048.
  if (std::getenv("SKY_BENCH_NO_SHADOWS")) s.out.renderer->options.shadows = false;  // the city runs only
  if (const char* n = std::getenv("SKY_BENCH_SHADOW_MAP")) s.out.renderer->options.shadowMapSize = std::atoi(n);
  unsigned char px[4];
  // One frame first so that meshes and batches exist.
  s.out.renderer->draw(world, 1280, 720, s.out.fbo);
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  // The median frame time, so that a burst of other work on the machine does not decide the figure.
  std::vector<double> times;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    s.out.renderer->draw(world, 1280, 720, s.out.fbo);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);  // waits for the frame to finish
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  double median = times.empty() ? 0 : times[times.size() / 2];
  double fps = median > 0 ? 1.0 / median : 0;
  g_fps[kind] = fps;
  const render::FrameStats& st = s.out.renderer->stats();
  state.counters["fps"] = fps;
  state.counters["draw_calls"] = st.drawCalls;
  state.counters["triangles"] = static_cast<double>(st.triangles);
  state.counters["meshes_drawn"] = st.objects;
  state.counters["shadow_casters"] = st.shadowCasters;
}

void BM_RenderBareBoxes(benchmark::State& state) { drawFrames(state, 2); }
void BM_RenderInstanced(benchmark::State& state) { drawFrames(state, 0); }
void BM_RenderPerObject(benchmark::State& state) { drawFrames(state, 1); }
BENCHMARK(BM_RenderBareBoxes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RenderInstanced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RenderPerObject)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (setup().ok)
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("render_fps_bare_boxes: %.1f\n", g_fps[2]);  // reference: what the machine gives right now
  std::printf("render_fps_instanced: %.1f\nrender_fps_per_object: %.1f\n", g_fps[0], g_fps[1]);
  return 0;
}
