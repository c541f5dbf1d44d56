// The occlusion grid: what a wall or a turned building hides, and what it must not hide (what shows
// above it, beside it, through a gap, in front of it, or reaches the camera).
#include "render/occlusion.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace sky::render {
namespace {

// A box of `size` centred at `centre`, turned `yaw` degrees about the vertical.
Mat4 boxAt(Vec3 centre, Vec3 size, float yaw = 0) {
  return glm::scale(glm::rotate(glm::translate(Mat4(1), centre), glm::radians(yaw), Vec3(0, 1, 0)), size);
}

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

}  // namespace
}  // namespace sky::render
