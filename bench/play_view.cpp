// The gameplay scene itself (story level 1: the real city, the hero, the HUD) drawn at 1280x720 from
// three fixed viewpoints: the street at the level's start, the Shanti Building's roof and the fail
// camera's view over the city. In the same run it draws the bare boxes of bench_render, the floor that
// says how busy the machine is, and gives each view's rate as a ratio of it. It also times the
// simulation of the same frames with a frame drawn between steps and without (sim_ms_with_draw,
// sim_ms_headless), with a pause as long as a drawn frame instead (sim_ms_with_pause), and with as long a
// busy wait that touches no memory (sim_ms_with_spin): the time between frames, not the drawing, is what
// makes the next frame's simulation slower (the caches the machine's other work used in between, even
// while this thread spins).
//
//   bench_play_view                    every figure
//   bench_play_view --pictures=DIR     also writes DIR/play_street.png, play_roof.png, play_aerial.png
//   bench_play_view --frames=N         frames timed per view (default 120)
//   bench_play_view --scale=F          the render scale setting (default 1)
//   bench_play_view --no-shadows       the shadows setting off
//   bench_play_view --no-occlusion     draws what the buildings hide too (for comparison)
//   bench_play_view --no-hud           draws the views without the HUD (what the HUD costs)
//   bench_play_view --street-only      only the street view, nothing else (for profilers)
//   bench_play_view --roof-only        only the roof view (the street view is passed through untimed)
//   bench_play_view --sim-only         only the simulation figures
// LP_NUM_THREADS=1 gives llvmpipe one thread (a phone-class budget).
#include "offscreen.h"
#include "gameplay/AutoMoveAndRotate.h"
#include "platform/kits/character/third_person_camera.h"
#include "platform/physics.h"
#include "platform/scene/data/scene_data.h"
#include "render/screenshot.h"
#include "render/window_state.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace sky;

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double street = 0, roof = 0, aerial = 0, bare = 0;
  double streetCpu = 0, roofCpu = 0, aerialCpu = 0, bareCpu = 0;  // ms of CPU (all threads) per frame
  double issueMs[3] = {}, finishMs[3] = {}, gatherMs[3] = {};  // street, roof, aerial: see Offscreen
  render::FrameStats streetStats, roofStats, aerialStats;
  double simWithDraw = 0, simHeadless = 0, simWithPause = 0, simWithSpin = 0;
};

// Story level 1 as the menus start it, after `seconds` of play with the same seed every time.
bool loadLevel(World& w, float seconds) {
  Random::seed(1);
  GameConstants::resetToAppStart();
  GameConstants::assignMember("activeMode", GameConstantValue(int64_t{2}));
  GameConstants::assignMember("activeLevel", GameConstantValue(int64_t{1}));
  if (!w.loadSceneNow("GamePlay")) return false;
  w.step(1, 1.0f / 30.0f);
  // The player reads the mission and presses OK.
  GameObject* ok = w.find("Panels/MissionDialog/Box/OkBtn", true);
  if (auto* b = ok ? ok->getComponent<Button>() : nullptr) b->click();
  w.step(static_cast<int>(seconds * 30), 1.0f / 30.0f);
  return true;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Milliseconds of simulation per frame (median) over `frames` frames, drawing a frame after each, pausing
// `pauseMs` after each (asleep, or spinning on the clock), or neither.
double simMs(World& w, int frames, bench::Offscreen* draw, int pauseMs = 0, bool spin = false) {
  std::vector<double> t;
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock::now();
    w.runFrame(1.0f / 30.0f);
    auto t1 = Clock::now();
    t.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (draw) draw->drawFinished(w);
    if (pauseMs > 0 && spin)
      while (Clock::now() - t1 < std::chrono::milliseconds(pauseMs)) {
      }
    else if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return median(t);
}

// The simulation of the same 150 frames from the start of the level, each way in a world of its own.
void simFigures(Figures& f, bench::Offscreen& out) {
  {
    World a;
    loadLevel(a, 1);
    f.simWithDraw = simMs(a, 150, &out);
  }
  {
    World b;
    loadLevel(b, 1);
    f.simHeadless = simMs(b, 150, nullptr);
  }
  {
    World c;
    loadLevel(c, 1);
    f.simWithPause = simMs(c, 150, nullptr, 30);
  }
  {
    World d;
    loadLevel(d, 1);
    f.simWithSpin = simMs(d, 150, nullptr, 30, true);
  }
}

void printSimFigures(const Figures& f) {
  std::printf("sim_ms_with_draw: %.3f\n", f.simWithDraw);
  std::printf("sim_ms_headless: %.3f\n", f.simHeadless);
  std::printf("sim_draw_ratio: %.3f\n", f.simHeadless > 0 ? f.simWithDraw / f.simHeadless : 0);
  std::printf("sim_ms_with_pause: %.3f\n", f.simWithPause);
  std::printf("sim_ms_with_spin: %.3f\n", f.simWithSpin);
}

bool picture(World& w, const std::string& dir, const char* name) {
  if (dir.empty()) return true;
  std::string error, path = dir + "/" + name;
  if (!render::saveScreenshot(w, path, &error)) {
    std::fprintf(stderr, "bench_play_view: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pictures;
  int frames = 120;
  bool streetOnly = false, roofOnly = false, simOnly = false, noOcclusion = false, noHud = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--pictures=", 0) == 0) pictures = a.substr(11);
    else if (a.rfind("--frames=", 0) == 0) frames = std::max(5, std::atoi(a.c_str() + 9));
    else if (a.rfind("--scale=", 0) == 0) graphicsSettings().renderScale = static_cast<float>(std::atof(a.c_str() + 8));
    else if (a == "--no-shadows") graphicsSettings().shadows = false;
    else if (a == "--no-occlusion") noOcclusion = true;
    else if (a == "--street-only") streetOnly = true;
    else if (a == "--roof-only") roofOnly = true;
    else if (a == "--sim-only") simOnly = true;
    else if (a == "--no-hud") noHud = true;
    else {
      std::fprintf(stderr, "bench_play_view: unknown argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (!pictures.empty()) std::filesystem::create_directories(pictures);
  Log::setEcho(false);
  auto home = std::filesystem::temp_directory_path() / "skylash-bench-play-view";
  std::filesystem::create_directories(home);
  Application::setPersistentDataPath(home.string());
  Application::setHeadless(true);  // no sound device; the pictures are drawn offscreen all the same
  scenedata::installProviders();
  GameConstants::loadAppConfig();

  bench::Offscreen out;
  if (!out.open()) {
    std::fprintf(stderr, "bench_play_view: %s\n", out.error.c_str());
    return 1;
  }
  render::detail::setWindowRenderer(out.renderer.get());  // pictures drawn by the renderer timed here
  auto playOptions = [&] {
    render::RenderOptions o;
    o.occlusion = !noOcclusion;
    o.drawUI = !noHud;
    return o;
  };
  Figures f;
  if (simOnly) {
    simFigures(f, out);
    render::detail::setWindowRenderer(nullptr);
    printSimFigures(f);
    return 0;
  }

  if (!streetOnly && !roofOnly) {
    World bare;
    bench::buildBareBoxes(bare);
    out.renderer->options.shadows = false;
    f.bare = out.medianFps(bare, frames);
    f.bareCpu = out.lastCpuMs;
    out.renderer->options = playOptions();
  }

  out.renderer->options = playOptions();
  World w;
  if (!loadLevel(w, 3)) {
    std::fprintf(stderr, "bench_play_view: the GamePlay scene cannot be loaded\n");
    return 1;
  }
  // The street: the hero's own camera at the start of level 1.
  bool ok = true;
  if (!roofOnly) {
    f.street = out.medianFps(w, frames);
    f.streetStats = out.lastStats;
    f.streetCpu = out.lastCpuMs;
    f.issueMs[0] = out.lastIssueMs;
    f.finishMs[0] = out.lastFinishMs;
    f.gatherMs[0] = out.lastGatherMs;
    ok = picture(w, pictures, "play_street.png");
  }
  if (streetOnly) {
    std::printf("play_fps_street: %.1f\n", f.street);
    std::printf("play_cpu_ms_street: %.2f\n", f.streetCpu);
    std::printf("play_issue_ms_street: %.2f\n", f.issueMs[0]);
    std::printf("play_finish_ms_street: %.2f\n", f.finishMs[0]);
    render::detail::setWindowRenderer(nullptr);
    return ok ? 0 : 1;
  }

  // The Shanti Building's roof: the hero stands on it, the follow camera behind him.
  GameObject* hero = w.find("Player", true);
  GameObject* roof = w.find("Shanti Roof", true);
  if (hero && roof) {
    // Facing the middle of the city, so that the view goes out over the roofs.
    Vec3 at = roof->transform().position() + Vec3(0, 0.5f, 0);
    GameObject* centre = w.find("City Center", true);
    Vec3 to = centre ? centre->transform().position() - at : Vec3(0, 0, 1);
    to.y = 0;
    to = math::normalize(to);
    // Three metres short of the roof's edge that way.
    for (int k = 1; k < 80; ++k) {
      RaycastHit hit;
      if (!Physics::raycast(at + to * static_cast<float>(k) + Vec3(0, 2, 0), Vec3(0, -1, 0), hit, 6) ||
          hit.point.y < at.y - 1.5f) {
        at += to * static_cast<float>(std::max(0, k - 3));
        break;
      }
    }
    const float yaw = std::atan2(to.x, to.z) * math::kRad2Deg;
    hero->transform().setPositionAndRotation(at, math::euler(Vec3(0, yaw, 0)));
    if (auto* cam = w.find("MainCamera", true)) {
      if (auto* follow = cam->getComponent<ThirdPersonCamera>()) follow->setLookAngles(yaw, 18);
    }
    w.step(45, 1.0f / 30.0f);
    f.roof = out.medianFps(w, frames);
    f.roofStats = out.lastStats;
    f.roofCpu = out.lastCpuMs;
    f.issueMs[1] = out.lastIssueMs;
    f.finishMs[1] = out.lastFinishMs;
    f.gatherMs[1] = out.lastGatherMs;
    ok = picture(w, pictures, "play_roof.png") && ok;
  } else {
    std::fprintf(stderr, "bench_play_view: no Player or Shanti Roof in the scene\n");
    ok = false;
  }
  if (roofOnly) {
    std::printf("play_fps_roof: %.1f\n", f.roof);
    std::printf("play_cpu_ms_roof: %.2f\n", f.roofCpu);
    std::printf("play_issue_ms_roof: %.2f\n", f.issueMs[1]);
    std::printf("play_finish_ms_roof: %.2f\n", f.finishMs[1]);
    render::detail::setWindowRenderer(nullptr);
    return ok ? 0 : 1;
  }

  // The fail camera over the city, held still at its starting angle.
  if (GameObject* fail = w.find("FailCamera", true)) {
    fail->setActive(true);
    if (auto* spin = fail->getComponent<AutoMoveAndRotate>()) spin->setEnabled(false);
    if (auto* cam = fail->getComponentInChildren<Camera>()) cam->setActive();
    w.step(1, 1.0f / 30.0f);
    f.aerial = out.medianFps(w, frames);
    f.aerialStats = out.lastStats;
    f.aerialCpu = out.lastCpuMs;
    f.issueMs[2] = out.lastIssueMs;
    f.finishMs[2] = out.lastFinishMs;
    f.gatherMs[2] = out.lastGatherMs;
    ok = picture(w, pictures, "play_aerial.png") && ok;
  } else {
    std::fprintf(stderr, "bench_play_view: no FailCamera in the scene\n");
    ok = false;
  }

  simFigures(f, out);
  render::detail::setWindowRenderer(nullptr);

  auto ratio = [&](double v) { return f.bare > 0 ? v / f.bare : 0; };
  const char* names[3] = {"street", "roof", "aerial"};
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("llvmpipe_threads: %s\n", std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "default");
  const render::FrameStats* viewStats[3] = {&f.streetStats, &f.roofStats, &f.aerialStats};
  for (int v = 0; v < 3; ++v) {
    const char* name = names[v];
    const render::FrameStats* st = viewStats[v];
    const double gather = f.gatherMs[v];
    std::printf(
        "%s: %d draw calls, %lld triangles, %d meshes drawn, %d hidden by %d buildings, %d shadow casters, "
        "%d sky cells covered, %.2f ms choosing them (median of the frames)\n",
        name, st->drawCalls, st->triangles, st->objects, st->occluded, st->occluders, st->shadowCasters,
        st->skyCellsCovered, gather);
  }
  std::printf("bare_fps: %.1f\n", f.bare);
  std::printf("play_fps_street: %.1f\n", f.street);
  std::printf("play_fps_roof: %.1f\n", f.roof);
  std::printf("play_fps_aerial: %.1f\n", f.aerial);
  std::printf("play_ratio_street: %.3f\n", ratio(f.street));
  std::printf("play_ratio_roof: %.3f\n", ratio(f.roof));
  std::printf("play_ratio_aerial: %.3f\n", ratio(f.aerial));
  std::printf("bare_cpu_ms: %.2f\n", f.bareCpu);
  std::printf("play_cpu_ms_street: %.2f\n", f.streetCpu);
  std::printf("play_cpu_ms_roof: %.2f\n", f.roofCpu);
  std::printf("play_cpu_ms_aerial: %.2f\n", f.aerialCpu);
  for (int v = 0; v < 3; ++v) std::printf("play_issue_ms_%s: %.2f\n", names[v], f.issueMs[v]);
  for (int v = 0; v < 3; ++v) std::printf("play_finish_ms_%s: %.2f\n", names[v], f.finishMs[v]);
  for (int v = 0; v < 3; ++v) std::printf("play_gather_ms_%s: %.2f\n", names[v], f.gatherMs[v]);
  printSimFigures(f);
  return ok ? 0 : 1;
}
