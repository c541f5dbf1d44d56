// The occlusion grid: what a wall or a turned building hides, and what it must not hide (what shows
// above it, beside it, through a gap, in front of it, or reaches the camera).
#include "render/occlusion.h"

#include "platform/render_components.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "render/window_state.h"
#include "world/city/city_builder.h"

#include "render/render_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sky::render {
namespace {

using test::boxAt;
using test::screenshotPath;

struct Case {
  const char* what;
  std::vector<Mat4> occluders;
  Vec3 centre, extents;
  bool hidden;
};

TEST(OcclusionGrid, HidesOnlyWhatIsWhollyBehindItsOccluders) {
  // The camera 2 m up at the origin looking along +Z, as the renderer sets it up.
  const Vec3 eye(0, 2, 0);
  const Mat4 view = glm::lookAtLH(eye, eye + Vec3(0, 0, 1), Vec3(0, 1, 0));
  const Mat4 proj = glm::perspectiveLH_NO(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 1000.0f);
  // A wall 20 m wide and 10 m tall, 20 m ahead: from the eye its top is 18 m up 40 m ahead.
  const Mat4 wall = boxAt({0, 5, 20}, {20, 10, 1});
  const Mat4 leftWall = boxAt({-7, 5, 20}, {11, 10, 1}), rightWall = boxAt({7, 5, 20}, {11, 10, 1});  // 3 m gap
  const Case cases[] = {
      {"right behind the wall", {wall}, {0, 3, 40}, {1, 1, 1}, true},
      {"a tall building behind it, under its top", {wall}, {0, 8, 60}, {8, 8, 4}, true},
      {"peeking over the top", {wall}, {0, 19, 40}, {1, 1.5f, 1}, false},
      {"beside it", {wall}, {26, 3, 40}, {1, 1, 1}, false},
      {"in front of it", {wall}, {0, 3, 10}, {1, 1, 1}, false},
      {"through the wall (nearest point in front of it)", {wall}, {0, 3, 20}, {1, 1, 2}, false},
      {"behind the camera", {wall}, {0, 3, -20}, {1, 1, 1}, false},
      {"no occluders", {}, {0, 3, 40}, {1, 1, 1}, false},
      {"seen through a gap between two walls", {leftWall, rightWall}, {0, 3, 40}, {0.4f, 1, 0.4f}, false},
      {"behind one of the two walls", {leftWall, rightWall}, {-8, 3, 40}, {1, 1, 1}, true},
      // Turned 45 degrees, the wall's own box hides less than its axis-aligned bounds would.
      {"behind a turned wall", {boxAt({0, 5, 20}, {20, 10, 1}, 45)}, {0, 3, 40}, {0.5f, 0.5f, 0.5f}, true},
      {"beside a turned wall, inside its bounds' shadow", {boxAt({0, 5, 20}, {20, 10, 1}, 45)}, {-21, 3, 39},
       {0.3f, 0.3f, 0.3f}, false},
      // An occluder reaching behind the near plane is left out rather than drawn wrongly.
      {"behind a wall that reaches past the camera", {boxAt({0, 5, 20}, {20, 10, 50})}, {0, 3, 60}, {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OcclusionGrid g;
    g.begin(proj * view, eye, 0.3f);
    EXPECT_FALSE(g.hidden(c.centre, c.extents)) << "nothing is hidden before the grid is finished";
    for (const Mat4& m : c.occluders) g.addBox(m);
    g.finish();
    EXPECT_EQ(g.hidden(c.centre, c.extents), c.hidden);
  }
}

TEST(OcclusionGrid, AnOccluderHidesNothingOfItself) {
  const Vec3 eye(30, 40, -30);
  const Mat4 view = glm::lookAtLH(eye, Vec3(0, 0, 0), Vec3(0, 1, 0));
  const Mat4 proj = glm::perspectiveLH_NO(glm::radians(55.0f), 16.0f / 9.0f, 0.3f, 1500.0f);
  OcclusionGrid g;
  g.begin(proj * view, eye, 0.3f);
  g.addBox(boxAt({0, 10, 0}, {12, 20, 12}, 20));
  g.finish();
  EXPECT_EQ(g.occluders(), 1);
  // Its own bounds (and a part of them on its far side) are not behind it.
  EXPECT_FALSE(g.hidden({0, 10, 0}, {8.2f, 10, 8.2f}));
  // What is under it in the picture, far behind, is.
  EXPECT_TRUE(g.hidden({-9, 1, 9}, {0.5f, 0.5f, 0.5f}));
}

// The real city drawn from the street and from above, with the occlusion grid and without: the grid
// leaves out hundreds of meshes and the picture stays the same (a gap under a cell wide may close).
TEST(OcclusionGrid, TheCityLooksTheSameWithWhatItsBuildingsHideLeftOut) {
  Log::setEcho(false);
  World w;
  city::CityParams params;
  params.navigation = false;
  city::buildCity(w, params);
  GameObject* sun = w.createObject("Sun");
  sun->transform().setRotation(math::euler(50, -30, 0));
  sun->addComponent<Light>();
  auto* look = w.createObject("Look")->addComponent<RenderSettings>();
  look->fogStart = 120;
  look->fogEnd = 700;
  GameObject* centre = w.find("City Center", true);
  ASSERT_TRUE(centre);
  const Vec3 c = centre->transform().position();
  GameObject* camObj = w.createObject("Camera");
  auto* cam = camObj->addComponent<Camera>();
  cam->farClipPlane = 1200;
  cam->setActive();

  std::string error;
  // The first picture makes the offscreen context, current from then on; the renderer under test is
  // made in it.
  camObj->transform().setPosition(c + Vec3(0, 500, 0));
  w.step(1, 0.0f);
  if (!saveScreenshot(w, screenshotPath("occlusion_warmup.png"), &error, 64, 64))
    GTEST_SKIP() << "no GL ES 3 here: " << error;
  Renderer r;
  ASSERT_TRUE(r.init(error)) << error;
  detail::setWindowRenderer(&r);
  struct View {
    const char* name;
    Vec3 eye, at;
  };
  // Along the road south of the centre at eye height, and over the roofs.
  const View views[] = {{"street", c + Vec3(-150, 1.8f, -55), c + Vec3(300, 8, -55)},
                        {"above", c + Vec3(-260, 120, -260), c + Vec3(0, 0, 0)}};
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    camObj->transform().setPosition(v.eye);
    camObj->transform().lookAt(v.at);
    w.step(1, 0.0f);
    std::vector<unsigned char> px[2];
    int occluded = 0;
    for (int on = 0; on < 2; ++on) {
      r.options.occlusion = on == 1;
      const std::string path = screenshotPath(std::string("occlusion_") + v.name + (on ? "_on" : "_off") + ".png");
      ASSERT_TRUE(saveScreenshot(w, path, &error)) << error;
      if (on) occluded = r.stats().occluded;
      ASSERT_TRUE(test::loadRgba(path, px[on])) << path;
    }
    EXPECT_GT(occluded, 100) << "the buildings hide a lot of the city";
    ASSERT_EQ(px[0].size(), px[1].size());
    size_t differ = 0;
    for (size_t i = 0; i < px[0].size(); i += 4) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(px[0][i + k] - px[1][i + k]));
      differ += d > 24;
    }
    EXPECT_LT(differ, px[0].size() / 4 / 5000) << differ << " pixels differ";
  }
  detail::setWindowRenderer(nullptr);
}

}  // namespace
}  // namespace sky::render
