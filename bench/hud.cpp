// The cost of drawing the UI alone: the widgets of a scene's canvases drawn over a cleared 1280x720
// target, no 3D scene, no shadows. Views: the gameplay HUD of story level 1 after the mission's OK (the
// move stick, the buttons, the timer), the free-mode HUD (with the round map), and the main menu with
// its privacy panel; `empty` is the clear and the read back alone.
//
//   bench_hud                    every figure
//   bench_hud --frames=N         frames timed per view (default 200)
//   bench_hud --pictures=DIR     also writes DIR/hud_<view>.png (the UI over a flat grey), for comparing
//   bench_hud --view=NAME        only that view (play, free or menu; for profilers)
// LP_NUM_THREADS=1 gives llvmpipe one thread (a phone-class budget).
#include "offscreen.h"
#include "platform/scene/data/scene_data.h"
#include "platform/ui.h"
#include "render/ui_renderer.h"
#include "state/GameConstants.h"

#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace sky;

namespace {

using Clock = std::chrono::steady_clock;

struct Figure {
  double wallMs = 0;  // median wall time of a frame, finished
  double cpuMs = 0;   // CPU time of all the process's threads per frame
  double minMs = 0;   // the fastest frame
  int drawCalls = 0;
  int triangles = 0;
};

// The scene `name` as the menus start it, after `seconds` of play with the same seed every time.
bool load(World& w, const char* scene, int mode, int level, float seconds) {
  Random::seed(1);
  GameConstants::resetToAppStart();
  GameConstants::assignMember("activeMode", GameConstantValue(int64_t{mode}));
  GameConstants::assignMember("activeLevel", GameConstantValue(int64_t{level}));
  if (!w.loadSceneNow(scene)) return false;
  w.step(1, 1.0f / 30.0f);
  if (GameObject* ok = w.find("Panels/MissionDialog/Box/OkBtn", true))
    if (auto* b = ok->getComponent<Button>()) b->click();
  w.step(static_cast<int>(seconds * 30), 1.0f / 30.0f);
  return true;
}

// One frame of UI over a cleared target, finished (the read back waits for llvmpipe's threads).
void drawUI(bench::Offscreen& out, World& w) {
  glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
  glViewport(0, 0, bench::Offscreen::kWidth, bench::Offscreen::kHeight);
  glClearColor(0.45f, 0.47f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  render::UIRenderer& ui = out.renderer->ui();
  UI::setScreenSize(bench::Offscreen::kWidth, bench::Offscreen::kHeight);
  ui.begin(bench::Offscreen::kWidth, bench::Offscreen::kHeight);
  ui.drawWorldUI(w);
  ui.end();
  unsigned char px[4];
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
}

Figure measure(bench::Offscreen& out, World& w, int frames) {
  drawUI(out, w);  // textures and buffers exist after the first frame
  std::vector<double> t;
  const std::clock_t cpu0 = std::clock();
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock::now();
    drawUI(out, w);
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  Figure f;
  f.cpuMs = 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC / frames;
  std::sort(t.begin(), t.end());
  f.wallMs = t[t.size() / 2];
  f.minMs = t.front();
  f.drawCalls = out.renderer->ui().drawCalls();
  f.triangles = out.renderer->ui().triangles();
  return f;
}

bool picture(bench::Offscreen& out, World& w, const std::string& dir, const std::string& name) {
  if (dir.empty()) return true;
  drawUI(out, w);
  const int W = bench::Offscreen::kWidth, H = bench::Offscreen::kHeight;
  std::vector<unsigned char> px(static_cast<size_t>(W) * H * 4);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows run from the bottom.
  const std::string path = dir + "/hud_" + name + ".png";
  if (!stbi_write_png(path.c_str(), W, H, 4, px.data() + static_cast<size_t>(H - 1) * W * 4, -W * 4)) {
    std::fprintf(stderr, "bench_hud: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pictures, only;
  int frames = 200;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--pictures=", 0) == 0) pictures = a.substr(11);
    else if (a.rfind("--frames=", 0) == 0) frames = std::max(5, std::atoi(a.c_str() + 9));
    else if (a.rfind("--view=", 0) == 0) only = a.substr(7);
    else {
      std::fprintf(stderr, "bench_hud: unknown argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (!pictures.empty()) std::filesystem::create_directories(pictures);
  Log::setEcho(false);
  // A fresh player's folder each run, so that the menu shows the same panels every time.
  auto home = std::filesystem::temp_directory_path() / "skylash-bench-hud";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  Application::setPersistentDataPath(home.string());
  Application::setHeadless(true);
  scenedata::installProviders();
  GameConstants::loadAppConfig();

  bench::Offscreen out;
  if (!out.open()) {
    std::fprintf(stderr, "bench_hud: %s\n", out.error.c_str());
    return 1;
  }
  struct View {
    const char* name;
    const char* scene;
    int mode, level;
  };
  const View views[] = {{"play", "GamePlay", 2, 1}, {"free", "GamePlay", 1, 0}, {"menu", "MainMenu", 0, 0}};
  if (!only.empty() && std::none_of(std::begin(views), std::end(views), [&](const View& v) { return only == v.name; })) {
    std::fprintf(stderr, "bench_hud: no view '%s' (play, free, menu)\n", only.c_str());
    return 2;
  }
  std::vector<std::pair<std::string, Figure>> figures;
  bool ok = true;
  if (only.empty()) {
    World empty;  // the clear and the read back alone: what every view's figure includes
    figures.emplace_back("empty", measure(out, empty, frames));
  }
  for (const View& v : views) {
    if (!only.empty() && only != v.name) continue;
    World w;
    if (!load(w, v.scene, v.mode, v.level, 3)) {
      std::fprintf(stderr, "bench_hud: the %s scene cannot be loaded\n", v.scene);
      return 1;
    }
    figures.emplace_back(v.name, measure(out, w, frames));
    ok = picture(out, w, pictures, v.name) && ok;
  }
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("llvmpipe_threads: %s\n", std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "default");
  for (auto& [name, f] : figures) {
    std::printf("hud_draw_calls_%s: %d\n", name.c_str(), f.drawCalls);
    std::printf("hud_triangles_%s: %d\n", name.c_str(), f.triangles);
    std::printf("hud_ms_%s: %.3f\n", name.c_str(), f.wallMs);
    std::printf("hud_cpu_ms_%s: %.3f\n", name.c_str(), f.cpuMs);
    std::printf("hud_min_ms_%s: %.3f\n", name.c_str(), f.minMs);
  }
  return ok ? 0 : 1;
}
