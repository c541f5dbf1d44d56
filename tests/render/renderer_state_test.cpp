// What the renderer keeps of each mesh renderer between frames (its batch, its bounds, its far versions)
// must follow the renderer it belongs to: a renderer made where a destroyed one was (the same memory, the
// same handle slot) is drawn with its own look, and static content moved by game code is drawn where it
// went.
#include "platform/render_components.h"
#include "platform/scene.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "render/window_state.h"

#include "render/render_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace sky::render {
namespace {

using test::screenshotPath;

constexpr int kStateW = 320, kStateH = 180;

// The colour at a pixel of an RGBA picture of kStateW x kStateH, top row first.
Vec3 pixelAt(const std::vector<unsigned char>& px, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * kStateW + x) * 4;
  return {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f};
}

struct StateWall {
  GameObject* object;
  float x;  // where it stands across the view
};

TEST(RendererState, FollowsEachRendererNotWhereItLived) {
  Log::setEcho(false);
  World w;
  auto* look = w.createObject("look")->addComponent<RenderSettings>();
  look->fogStart = 500;
  look->fogEnd = 900;
  look->shadowDistance = 0;
  GameObject* camObj = w.createObject("camera");
  camObj->addComponent<Camera>()->setActive();
  camObj->transform().setPosition({0, 0, -10});
  // Four static walls side by side across the view, glowing in one colour each so that the light does
  // not matter: the view's quarters.
  auto wall = [&](float x, const char* colour, const std::string& mesh) {
    GameObject* o = w.createObject("wall");
    o->setStatic(true);
    o->transform().setPosition({x, 0, 10});
    o->transform().setLocalScale({8, 20, 1});
    auto* m = o->addComponent<MeshRenderer>();
    m->mesh = mesh;
    m->setMaterial(0, colour);
    m->castShadows = false;
    return StateWall{o, x};
  };
  std::vector<StateWall> walls;
  for (float x : {-12.0f, -4.0f, 4.0f, 12.0f}) walls.push_back(wall(x, "#ff0000!", "box"));
  w.step(1, 0.0f);
  std::string error;
  if (!saveScreenshot(w, screenshotPath("renderer_state_warmup.png"), &error, 64, 64))
    GTEST_SKIP() << "no GL ES 3 here: " << error;
  Renderer r;
  ASSERT_TRUE(r.init(error)) << error;
  detail::setWindowRenderer(&r);
  // The screen column of each wall's middle (the camera looks along +z at z = 10 from -10, 60 degrees
  // up and down: the half height at the walls is 20 * tan 30).
  const float halfWidth = 20 * std::tan(glm::radians(30.0f)) * kStateW / kStateH;
  auto column = [&](float x) { return static_cast<int>((0.5f + 0.5f * x / halfWidth) * kStateW); };
  auto picture = [&](const char* name, std::vector<unsigned char>& px) {
    const std::string path = screenshotPath(std::string("renderer_state_") + name + ".png");
    ASSERT_TRUE(saveScreenshot(w, path, &error, kStateW, kStateH)) << error;
    ASSERT_TRUE(test::loadRgba(path, px)) << path;
  };
  std::vector<unsigned char> px;
  picture("first", px);
  for (const StateWall& v : walls) EXPECT_GT(pixelAt(px, column(v.x), kStateH / 2).x, 0.9f) << "the red wall at " << v.x;

  struct Change {
    const char* what;
    int wall;                    // which of the four is changed
    int channel;  // the one colour channel it must show afterwards (0 red, 1 green, 2 blue)
    std::function<void(StateWall&)> apply;
  };
  const Change changes[] = {
      {"destroyed, and a green one made in its place", 0, 1,
       [&](StateWall& v) {
         w.destroy(v.object);
         w.step(1, 0.0f);
         v = wall(v.x, "#00ff00!", "box");
       }},
      {"destroyed, and a blue cylinder made in its place", 1, 2,
       [&](StateWall& v) {
         w.destroy(v.object);
         w.step(1, 0.0f);
         v = wall(v.x, "#0000ff!", "cylinder");
       }},
      {"its renderer removed and a green one added to the same object", 2, 1,
       [&](StateWall& v) {
         w.destroy(v.object->getComponent<MeshRenderer>());
         w.step(1, 0.0f);
         auto* m = v.object->addComponent<MeshRenderer>();
         m->setMaterial(0, "#00ff00!");
         m->castShadows = false;
       }},
      {"moved by game code to the left edge", 3, 0,
       [&](StateWall& v) {
         v.object->transform().setPosition({-20, 0, 10});
         v.x = -20;
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    StateWall& v = walls[static_cast<size_t>(c.wall)];
    c.apply(v);
    w.step(1, 0.0f);
    picture(("change" + std::to_string(c.wall)).c_str(), px);
    const Vec3 colour = pixelAt(px, column(v.x), kStateH / 2);
    EXPECT_GT(colour[c.channel], 0.9f) << "at " << v.x;
    for (int k = 0; k < 3; ++k)
      if (k != c.channel) {
        EXPECT_LT(colour[k], 0.1f) << "channel " << k << " at " << v.x;
      }
  }
  // Where the moved wall stood (x = 12) nothing is drawn now but the sky.
  const Vec3 was = pixelAt(px, column(12), kStateH / 2);
  EXPECT_FALSE(was.x > 0.9f && was.y < 0.1f) << "the moved wall is still drawn where it was";
  detail::setWindowRenderer(nullptr);
}

}  // namespace
}  // namespace sky::render
