// Pictures of the hero figure in its main poses. Runs only when SKY_POSE_SHOTS names a folder (it needs a
// GL context): SKY_POSE_SHOTS=docs/images ./test_platform_animation --gtest_filter='HeroPoseShots.*'
#include "platform/animation.h"
#include "platform/render_components.h"
#include "render/screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace sky {
namespace {

struct Shot {
  const char* name;
  std::function<void(Animator&, GameObject& hero)> pose;
  float seconds;  // how long the pose has run when the picture is taken
  Vec3 eye;       // camera position, hero at the origin
};

TEST(HeroPoseShots, FivePoses) {
  const char* dir = std::getenv("SKY_POSE_SHOTS");
  if (!dir) GTEST_SKIP() << "set SKY_POSE_SHOTS to a folder to take the pictures";
  const Shot shots[] = {
      {"idle", [](Animator&, GameObject&) {}, 1.0f, {2.2f, 1.5f, 3.2f}},
      {"run", [](Animator& a, GameObject&) { a.setFloat("Forward", 1); }, 1.15f, {3.6f, 1.3f, 0.6f}},
      {"punch", [](Animator& a, GameObject&) { a.setTrigger("punchL"); }, 0.16f, {3.0f, 1.5f, 1.8f}},
      {"fly", [](Animator& a, GameObject& h) {
         a.setBool("fly", true);
         h.transform().setPosition({0, 1.2f, 0});
       }, 0.6f, {3.2f, 2.2f, 1.2f}},
      {"crawl", [](Animator& a, GameObject& h) {
         // As on a wall: pitched so that his forward points up it, belly to the wall.
         a.setBool("crawl", true);
         h.transform().setPosition({0, 0.8f, -0.35f});
         h.transform().setRotation(math::euler(-90, 0, 0));
       }, 0.55f, {2.6f, 1.6f, 3.0f}},
  };
  for (const Shot& s : shots) {
    World world;
    GameObject* sun = world.createObject("sun");
    sun->transform().setRotation(math::euler(50, -30, 0));
    sun->addComponent<Light>();
    world.createObject("sky")->addComponent<RenderSettings>();
    GameObject* ground = world.createObject("ground");
    auto* g = ground->addComponent<MeshRenderer>();
    g->mesh = "plane";
    g->setMaterial(0, "#8a9a7a");
    GameObject* wall = world.createObject("wall");
    wall->transform().setPosition({0, 2.5f, -1.0f});
    wall->transform().setLocalScale({6, 5, 0.6f});
    auto* wr = wall->addComponent<MeshRenderer>();
    wr->mesh = "box";
    wr->setMaterial(0, "#b8b0a4");

    GameObject* hero = world.createObject("hero");
    hero->transform().setRotation(math::euler(0, 0, 0));
    auto* anim = hero->addComponent<Animator>();
    anim->controller = "Hero";
    FigureLook look;
    look.hasCape = true;
    FigureRig::build(*hero, look);
    world.step(2);
    s.pose(*anim, *hero);
    world.advance(s.seconds, 1.0f / 60);

    GameObject* camObj = world.createObject("camera");
    camObj->transform().setPosition(s.eye);
    Vec3 look_at = hero->transform().position() + (std::string(s.name) == "crawl" ? Vec3(0, 0.5f, 0) : Vec3(0, 0.9f, 0));
    camObj->transform().lookAt(look_at);
    auto* cam = camObj->addComponent<Camera>();
    cam->fieldOfView = 40;
    cam->setActive();
    world.step(1, 0.0f);

    std::string path = std::string(dir) + "/hero_" + s.name + ".png";
    std::string error;
    ASSERT_TRUE(render::saveScreenshot(world, path, &error, 640, 480)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 5000u) << path;
  }
}

}  // namespace
}  // namespace sky
