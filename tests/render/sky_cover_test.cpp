// Work left out of a frame where it changes no pixel: the sky behind solid boxes (which cells of its grid
// they cover, and where they must not count), and the fog for what is wholly nearer than it starts.
#include "render/sky_cover.h"

#include "platform/render_components.h"
#include "platform/scene.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "render/window_state.h"

#include "render/render_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace sky::render {
namespace {

using test::boxAt;
using test::screenshotPath;

constexpr int kCellsX = 32, kCellsY = 18;

struct CoverCase {
  const char* what;
  Vec3 eye;
  std::vector<Mat4> boxes;
  int covered;                                 // cells covered, or -1: only `check` decides
  std::function<bool(const SkyCover&)> check;  // more about which cells
};

TEST(SkyCover, CountsOnlyCellsWhollyInsideADrawnFace) {
  const Mat4 proj = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 1000.0f);
  const Vec3 eye(0, 2, 0);
  auto row = [](const SkyCover& s, int y, bool want) {
    for (int x = 0; x < kCellsX; ++x)
      if (s.covered(x, y) != want) return false;
    return true;
  };
  const CoverCase cases[] = {
      {"a wall filling the view", eye, {boxAt({0, 2, 20}, {200, 200, 1})}, kCellsX * kCellsY, nullptr},
      {"the same wall turned 30 degrees", eye, {boxAt({0, 2, 30}, {300, 200, 1}, 30)}, kCellsX * kCellsY, nullptr},
      {"from inside the wall (no face is drawn)", Vec3(0, 2, 20), {boxAt({0, 2, 20}, {200, 200, 4})}, 0, nullptr},
      {"mirrored (other faces are drawn)", eye, {boxAt({0, 2, 20}, {-200, 200, 1})}, 0, nullptr},
      {"beyond the far plane", eye, {boxAt({0, 2, 1100}, {3000, 3000, 1})}, 0, nullptr},
      {"too small for a cell", eye, {boxAt({0, 2, 20}, {0.5f, 0.5f, 0.5f})}, 0, nullptr},
      {"ground under the camera reaching behind it: cut at the near plane",
       eye,
       {boxAt({0, -0.1f, 0}, {400, 0.2f, 400})},
       -1,
       [&](const SkyCover& s) { return row(s, 0, true) && row(s, 7, true) && row(s, 9, false); }},
      {"ground reaching past the far plane: cut short of it, the horizon not covered",
       eye,
       {boxAt({0, -0.1f, 1000}, {4000, 0.2f, 2000})},
       -1,
       [&](const SkyCover& s) { return row(s, 0, true) && row(s, 9, false) && row(s, 17, false); }},
      {"two walls with a 20 cm gap between them: the cells of the gap show the sky",
       eye,
       {boxAt({-50.1f, 2, 20}, {100, 200, 1}), boxAt({50.1f, 2, 20}, {100, 200, 1})},
       -1,
       [&](const SkyCover& s) {
         for (int y = 0; y < kCellsY; ++y)
           if (s.covered(15, y) || s.covered(16, y) || !s.covered(14, y) || !s.covered(17, y)) return false;
         return true;
       }},
      {"half a cell each from two boxes is not a covered cell",
       eye,
       {boxAt({-50, -48.5f, 20}, {100, 100, 1}), boxAt({50, 51.5f, 20}, {100, 100, 1})},
       -1,
       [&](const SkyCover& s) { return !s.covered(15, 9) && !s.covered(16, 8) && s.covered(20, 12); }},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Mat4 view = glm::lookAtLH(c.eye, c.eye + Vec3(0, 0, 1), Vec3(0, 1, 0));
    SkyCover s;
    s.begin(proj * view, c.eye, 0.3f, 1000.0f, kCellsX, kCellsY, 1280, 720);
    for (const Mat4& m : c.boxes) s.addBox(m);
    int n = 0;
    for (int y = 0; y < kCellsY; ++y)
      for (int x = 0; x < kCellsX; ++x) n += s.covered(x, y) ? 1 : 0;
    EXPECT_EQ(n, s.coveredCount());
    if (c.covered >= 0) {
      EXPECT_EQ(n, c.covered);
    }
    if (c.check) {
      EXPECT_TRUE(c.check(s)) << n << " cells covered";
    }
  }
}

// Scenes where the left-out work is at its edges: boxes that reach behind the camera and past the far
// plane, a gap narrower than a cell, turned and mirrored boxes, objects that reach into the fog from in
// front of where it starts, and one seen from inside a box. Every pixel is the same with the work left
// out as with everything drawn.
TEST(SkyCover, LeavingOutWorkThatShowsNothingKeepsEveryPixel) {
  Log::setEcho(false);
  World w;
  GameObject* sun = w.createObject("sun");
  sun->transform().setRotation(math::euler(40, 30, 0));
  sun->addComponent<Light>();
  auto* look = w.createObject("look")->addComponent<RenderSettings>();
  look->fogStart = 40;
  look->fogEnd = 160;
  auto block = [&](const char* name, Vec3 at, Vec3 size, float yaw, const char* colour) {
    GameObject* o = w.createObject(name);
    o->transform().setPositionAndRotation(at, math::euler(0, yaw, 0));
    o->transform().setLocalScale(size);
    o->addComponent<MeshRenderer>()->setMaterial(0, colour);
  };
  block("ground", {0, -0.1f, 0}, {3000, 0.2f, 3000}, 0, "#708060");
  block("road", {0, 0.01f, 200}, {8, 0.02f, 400}, 0, "#404048");
  block("left", {-30.1f, 15, 60}, {60, 30, 4}, 0, "#a09080");  // a 20 cm gap between these two
  block("right", {30.1f, 15, 60}, {60, 30, 4}, 0, "#8090a0");
  block("turned", {-25, 10, 25}, {12, 20, 12}, 35, "#b0a070");
  block("mirrored", {25, 8, 30}, {-10, 16, 10}, 0, "#7070b0");
  block("into the fog", {12, 12, 38}, {6, 24, 10}, 0, "#c08060");  // from 33 m to beyond 40 m
  block("far tower", {0, 60, 800}, {60, 120, 60}, 0, "#909090");
  block("past the far plane", {200, 40, 1000}, {40, 80, 400}, 0, "#909090");
  block("room", {0, 5, -60}, {10, 10, 10}, 0, "#a0a0a0");
  GameObject* camObj = w.createObject("camera");
  auto* cam = camObj->addComponent<Camera>();
  cam->farClipPlane = 1000;
  cam->setActive();

  std::string error;
  w.step(1, 0.0f);
  if (!saveScreenshot(w, screenshotPath("sky_cover_warmup.png"), &error, 64, 64))
    GTEST_SKIP() << "no GL ES 3 here: " << error;
  World poison;
  {
    GameObject* wall = poison.createObject("wall");
    wall->transform().setPosition({0, 0, 10});
    wall->transform().setLocalScale({100, 100, 1});
    auto* m = wall->addComponent<MeshRenderer>();
    m->setMaterial(0, "#ff00ff!");
    m->castShadows = false;
    poison.createObject("camera")->addComponent<Camera>()->setActive();
    poison.step(1, 0.0f);
  }
  Renderer r;
  ASSERT_TRUE(r.init(error)) << error;
  detail::setWindowRenderer(&r);
  struct View {
    const char* name;
    Vec3 eye, at;
    bool someCovered;
  };
  const View views[] = {{"along the road", {0, 1.8f, -20}, {0, 6, 100}, true},
                        {"up at the gap", {0, 1.8f, 30}, {0, 40, 60}, true},
                        {"over the roofs", {-80, 60, -80}, {0, 0, 60}, true},
                        {"from inside the room", {0, 5, -60}, {0, 5, 100}, true}};
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    camObj->transform().setPosition(v.eye);
    camObj->transform().lookAt(v.at);
    w.step(1, 0.0f);
    std::vector<unsigned char> px[2];
    for (int on = 0; on < 2; ++on) {
      // A magenta picture first, so that whatever the frame leaves undrawn shows (the colour buffer is not
      // cleared: every pixel must come from a mesh or the sky).
      ASSERT_TRUE(saveScreenshot(poison, screenshotPath("sky_cover_poison.png"), &error, 640, 360)) << error;
      r.options.skipUnseen = on == 1;
      const std::string path = screenshotPath(std::string("sky_cover_") + (on ? "on" : "off") + ".png");
      ASSERT_TRUE(saveScreenshot(w, path, &error, 640, 360)) << error;
      if (on) {
        EXPECT_EQ(r.stats().skyCellsCovered > 0, v.someCovered) << r.stats().skyCellsCovered << " cells covered";
      } else {
        EXPECT_EQ(r.stats().skyCellsCovered, 0);
      }
      ASSERT_TRUE(test::loadRgba(path, px[on])) << path;
    }
    ASSERT_EQ(px[0].size(), px[1].size());
    size_t differ = 0;
    for (size_t i = 0; i < px[0].size(); i += 4)
      differ += px[0][i] != px[1][i] || px[0][i + 1] != px[1][i + 1] || px[0][i + 2] != px[1][i + 2];
    EXPECT_EQ(differ, 0u) << "pixels differ";
  }
  r.options.skipUnseen = true;
  detail::setWindowRenderer(nullptr);
}

}  // namespace
}  // namespace sky::render
