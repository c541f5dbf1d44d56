// Draws real scenes offscreen (SDL's offscreen driver on Mesa) and checks what the picture holds.
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"
#include "platform/ui.h"
#include "render/screenshot.h"
#include "support/app_state.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include "render/render_test_util.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace sky {
namespace {

using render::test::screenshotPath;

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  // Colour at (x, y) from the top-left, 0..1.
  Vec3 at(int x, int y) const {
    const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return Vec3(p[0], p[1], p[2]) / 255.0f;
  }
};

bool load(const std::string& path, Picture& out) {
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &out.w, &out.h, &n, 4);
  if (!data) return false;
  out.px.assign(data, data + static_cast<size_t>(out.w) * out.h * 4);
  stbi_image_free(data);
  return true;
}

// Renders, or skips the test when this machine cannot make a GL ES 3 context at all.
void shoot(World& w, const std::string& path, int width = 1280, int height = 720,
           const render::Overlays& overlays = {}) {
  std::string error;
  if (!render::saveScreenshot(w, path, &error, width, height, overlays)) {
    if (error.find("context") != std::string::npos || error.find("SDL") != std::string::npos ||
        error.find("window") != std::string::npos)
      GTEST_SKIP() << "no GL ES 3 here: " << error;
    FAIL() << error;
  }
}

// Some of these tests point the game's data folder at their own; the fixture puts it back.
class Screenshot : public ::testing::Test {
  test::KeepAppState keep_;
};

// The screenshot tests' own scene: a street, figures, fire and a HUD of every widget.
bool loadRenderFixture(World& w) {
  scenedata::installProviders();
  Application::setDataRoot(std::string(SKY_TEST_DATA_DIR) + "/render");
  return w.loadSceneNow("RenderFixture");
}

TEST_F(Screenshot, TheRenderFixtureShowsSkyStreetAndHud) {
  Log::setEcho(false);
  World w;
  ASSERT_TRUE(loadRenderFixture(w));
  w.step(60);  // two seconds: the fire and smoke have built up
  std::string path = screenshotPath("render_fixture.png");
  shoot(w, path);
  if (::testing::Test::IsSkipped()) return;
  Picture p;
  ASSERT_TRUE(load(path, p));
  ASSERT_EQ(p.w, 1280);
  ASSERT_EQ(p.h, 720);
  // The sky at the top middle is blue-ish and bright.
  Vec3 sky = p.at(640, 150);
  EXPECT_GT(sky.b, sky.r) << "sky " << sky.r << " " << sky.g << " " << sky.b;
  // The greyed button is dimmer than the live one (both blue, same shape).
  UI::setScreenSize(1280, 720);
  Rect live = UI::rectOf(*w.find("HUD/ShopButton"));
  Rect grey = UI::rectOf(*w.find("HUD/SkipButton"));
  auto sample = [&](const Rect& r) { return p.at(static_cast<int>(r.min.x + 10), static_cast<int>(720 - r.center().y)); };
  Vec3 lc = sample(live), gc = sample(grey);
  EXPECT_GT(lc.b, gc.b + 0.1f) << "live " << lc.b << " greyed " << gc.b;
  // The radial fill: lit at one o'clock (inside the first 30%), unlit at seven o'clock.
  Rect ring = UI::rectOf(*w.find("HUD/Cooling/Fill"));
  Vec2 c = ring.center();
  float rr = ring.size().x * 0.5f * 0.82f;
  Vec3 lit = p.at(static_cast<int>(c.x + rr * 0.5f), static_cast<int>(720 - (c.y + rr * 0.866f)));
  Vec3 unlit = p.at(static_cast<int>(c.x - rr * 0.5f), static_cast<int>(720 - (c.y - rr * 0.866f)));
  EXPECT_GT(lit.g, 0.7f);
  EXPECT_LT(unlit.g, lit.g - 0.2f);
}

TEST_F(Screenshot, ABoxInFrontOfTheCameraIsDrawnLitAndShaded) {
  Log::setEcho(false);
  World w;
  GameObject* cam = w.createObject("Camera");
  cam->addComponent<Camera>();
  cam->transform().setPosition({0, 1, -6});
  GameObject* sun = w.createObject("Sun");
  sun->addComponent<Light>();
  sun->transform().setEulerAngles({50, 30, 0});
  GameObject* box = w.createObject("Box");
  auto* r = box->addComponent<MeshRenderer>();
  r->materials = {"#ff2020"};
  box->transform().setPosition({0, 1, 0});
  box->transform().setLocalScale({2, 2, 2});
  w.step();
  std::string path = screenshotPath("box.png");
  shoot(w, path, 320, 180);
  if (::testing::Test::IsSkipped()) return;
  Picture p;
  ASSERT_TRUE(load(path, p));
  Vec3 centre = p.at(160, 90);
  EXPECT_GT(centre.r, 0.4f);
  EXPECT_LT(centre.g, 0.3f) << "the middle of the picture is the red box";
  Vec3 corner = p.at(5, 5);
  EXPECT_GT(corner.b, corner.r) << "the corner is sky";

  // Switched off, the box is gone.
  box->setActive(false);
  shoot(w, path, 320, 180);
  ASSERT_TRUE(load(path, p));
  Vec3 empty = p.at(160, 90);
  EXPECT_LT(empty.r - empty.b, 0.1f);
}

// Mean column of the clearly red pixels, or -1 when there are none.
float redColumn(const Picture& p) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      Vec3 c = p.at(x, y);
      if (c.r > 0.35f && c.g < 0.25f && c.b < 0.25f) {
        sum += x;
        ++n;
      }
    }
  return n ? static_cast<float>(sum / n) : -1.0f;
}

TEST_F(Screenshot, MovingBodiesAreDrawnBetweenTheirLastTwoSteps) {
  // A box flying right at 50 m/s moves 1 m a physics step. Half a step after the last one, an
  // interpolated body is drawn half a metre behind where physics has it; one without interpolation is
  // drawn where it is.
  Log::setEcho(false);
  float column[2] = {-1, -1};
  for (int interpolate = 0; interpolate < 2; ++interpolate) {
    World w;
    GameObject* cam = w.createObject("Camera");
    cam->addComponent<Camera>();
    cam->transform().setPosition({0, 1, -8});
    w.createObject("Sun")->addComponent<Light>();
    GameObject* box = w.createObject("Box");
    box->addComponent<MeshRenderer>()->materials = {"#ff2020"};
    box->addComponent<BoxCollider>();
    auto* body = box->addComponent<Rigidbody>();
    body->useGravity = false;
    body->interpolation = interpolate ? RigidbodyInterpolation::Interpolate : RigidbodyInterpolation::None;
    box->transform().setPosition({-3, 1, 0});
    w.step(1, 0.02f);
    body->setVelocity({50, 0, 0});
    w.step(3, 0.02f);
    w.runFrame(0.01f);  // half a step: no physics step this frame
    ASSERT_NEAR(w.time().accumulator, 0.01, 1e-4);
    std::string path = screenshotPath(interpolate ? "moving_interpolated.png" : "moving_plain.png");
    shoot(w, path, 320, 180);
    if (::testing::Test::IsSkipped()) return;
    Picture p;
    ASSERT_TRUE(load(path, p));
    column[interpolate] = redColumn(p);
    ASSERT_GE(column[interpolate], 0) << "the box is in the picture";
  }
  // At 8 m with this camera half a metre is about ten pixels of a 320-wide picture.
  EXPECT_LT(column[1], column[0] - 5) << "interpolated " << column[1] << ", plain " << column[0];
  EXPECT_GT(column[1], column[0] - 20);
}

// The player's graphics settings: a lower render scale still fills the picture with the same scene, a
// short draw distance drops what is far, no shadows leaves the ground under a box lit.
TEST_F(Screenshot, GraphicsSettingsScaleTheSceneAndPullInTheFarPlane) {
  Log::setEcho(false);
  struct Restore {
    GraphicsSettings saved = graphicsSettings();
    ~Restore() { graphicsSettings() = saved; }
  } restore;
  World w;
  GameObject* cam = w.createObject("Camera");
  cam->addComponent<Camera>();
  cam->transform().setPosition({0, 1, -6});
  GameObject* sun = w.createObject("Sun");
  sun->addComponent<Light>();
  sun->transform().setEulerAngles({55, 180, 0});  // from behind the camera: the box's shadow falls towards it
  auto* look = w.createObject("Look")->addComponent<RenderSettings>();
  look->fogStart = 800;
  look->fogEnd = 2000;
  auto add = [&](const char* colour, Vec3 at, Vec3 size) {
    GameObject* o = w.createObject("Box");
    o->addComponent<MeshRenderer>()->materials = {colour};
    o->transform().setPosition(at);
    o->transform().setLocalScale(size);
  };
  add("#ff2020", {0, 1, 0}, {2, 2, 2});
  add("#20ff20", {0, 60, 300}, {900, 60, 10});  // far away, above the red box
  add("#808080", {0, -0.05f, 0}, {40, 0.1f, 40});  // the ground
  w.step();
  struct Case {
    float scale, distance;
    bool shadows;
    bool farSeen;
  };
  const Case cases[] = {{1, 1, true, true}, {0.5f, 1, true, true}, {1, 0.25f, true, false}, {1, 1, false, true}};
  float shadowed = -1;  // brightness under the box with shadows on
  for (const Case& c : cases) {
    graphicsSettings() = GraphicsSettings{c.scale, c.shadows, c.distance};
    std::string path = screenshotPath("graphics_settings.png");
    shoot(w, path, 320, 180);
    if (::testing::Test::IsSkipped()) return;
    Picture p;
    ASSERT_TRUE(load(path, p));
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " distance " << c.distance << " shadows " << c.shadows);
    ASSERT_EQ(p.w, 320);
    Vec3 centre = p.at(160, 90), far = p.at(60, 55), corner = p.at(5, 5);
    EXPECT_GT(centre.r, 0.4f);
    EXPECT_LT(centre.g, 0.3f) << "the red box is in the middle at every scale";
    EXPECT_GT(corner.b, corner.r) << "sky in the corner";
    EXPECT_EQ(far.g > far.r + 0.3f && far.g > far.b + 0.3f, c.farSeen) << far.r << " " << far.g << " " << far.b;
    float light = 0;  // mean brightness of the ground in front of the box, where its shadow falls
    for (int y = 120; y < 180; ++y)
      for (int x = 100; x < 220; ++x) light += (p.at(x, y).r + p.at(x, y).g + p.at(x, y).b) / (60 * 120);
    if (c.shadows && c.scale == 1 && c.distance == 1) shadowed = light;
    if (!c.shadows) {
      EXPECT_GT(light, shadowed + 0.1f) << "the ground under the box is lit without shadows";
    }
  }
}

TEST_F(Screenshot, TheHelpPanelOfTheGameplaySceneSpeaksThePlayersWords) {
  Log::setEcho(false);
  scenedata::installProviders();
  World w;
  ASSERT_TRUE(w.loadSceneNow("GamePlay"));
  w.step(2);
  const std::vector<std::string> lines = UI::controlHelp(w);
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  // Every control, the swing button too (it shows only in the air), in words rather than object names.
  for (const char* want : {"Left Shift: Swing on the rope (in the air)", "P: Pause", "R: Let go of the rope",
                           "WASD/Arrows: Move", "E: Rope: shoot it at a building, pull", "Q: Power (close range)",
                           "T: The hero's power", "F: Get in (a car at its door, the tank, the helicopter), Get out"})
    EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
  for (const char* never : {"Btn", "Horizontal / Vertical", "A (power)", ": grab", ": Button", "Exit"})
    EXPECT_EQ(all.find(never), std::string::npos) << never << "\n" << all;
  render::Overlays o;
  o.help = true;
  std::string path = screenshotPath("help_gameplay.png");
  shoot(w, path, 1280, 720, o);
  if (::testing::Test::IsSkipped()) return;
  Picture p;
  ASSERT_TRUE(load(path, p));
  // Readable: over the middle of the screen, where the panel sits on the busiest part of the HUD (the
  // mission panel), most pixels are the panel's dark ground and a good share are its white letters. A
  // see-through panel lets the scene and the HUD's own texts raise the ground; missing text has no
  // bright pixels.
  std::vector<float> light;
  for (int y = 200; y < 520; ++y)
    for (int x = 400; x < 880; ++x) light.push_back(p.at(x, y).r + p.at(x, y).g + p.at(x, y).b);
  std::sort(light.begin(), light.end());
  const float ground = light[light.size() / 2];
  const float letters = static_cast<float>(light.end() - std::upper_bound(light.begin(), light.end(), 1.8f)) / light.size();
  const float even = static_cast<float>(std::upper_bound(light.begin(), light.end(), ground + 0.1f) -
                                        std::lower_bound(light.begin(), light.end(), ground - 0.1f)) / light.size();
  EXPECT_LT(ground, 0.4f) << "the panel's ground is dark";  // 0.27 now; 0.49 at half its opacity
  EXPECT_GT(even, 0.6f) << "and even: nothing behind shows through";  // 0.78 now; 0.05 at half its opacity
  EXPECT_GT(letters, 0.02f) << "white letters on it";  // 7.5 % with this list of keys
  // It fits on the screen: the panel's ground does not reach the left and right edges.
  int edge = 0, edgeAll = 0;
  for (int y = 200; y < 520; ++y)
    for (int x : {2, 6, 1273, 1277}) {
      const Vec3 c = p.at(x, y);
      edge += std::abs(c.r + c.g + c.b - ground) < 0.1f;
      ++edgeAll;
    }
  EXPECT_LT(edge, edgeAll / 2) << "the panel runs off the screen";
}

TEST_F(Screenshot, HelpPanelAndDeveloperOverlayDrawOverTheGame) {
  Log::setEcho(false);
  World w;
  ASSERT_TRUE(loadRenderFixture(w));
  w.step(2);
  render::Overlays o;
  o.devOverlay = true;
  o.help = true;
  o.frameMs = 16.7f;
  std::string path = screenshotPath("help_and_overlay.png");
  shoot(w, path, 1280, 720, o);
  if (::testing::Test::IsSkipped()) return;
  Picture p;
  ASSERT_TRUE(load(path, p));
  Vec3 centre = p.at(640, 360);  // the dark help panel sits in the middle
  EXPECT_LT(centre.r + centre.g + centre.b, 1.2f);
  Vec3 corner = p.at(20, 20);  // the overlay box: dark, over the coin panel
  EXPECT_LT(corner.r + corner.g + corner.b, 0.8f);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// The hero figure in five poses, each on the same small set: every pose draws the figure, and draws it
// differently from standing. With SKY_POSE_SHOTS naming a folder the pictures are written there
// (docs/images holds them as hero_<pose>.png).
TEST_F(Screenshot, TheHerosPosesAreDrawnAndDifferFromStanding) {
  struct Shot {
    const char* name;
    std::function<void(Animator&, GameObject& hero)> pose;
    float seconds;  // how long the pose has run when the picture is taken
    Vec3 eye;       // camera position, hero at the origin
  };
  const Shot shots[] = {
      {"idle", [](Animator&, GameObject&) {}, 1.0f, {2.2f, 1.5f, 3.2f}},
      {"run", [](Animator& a, GameObject&) { a.setFloat("Forward", 1); }, 1.15f, {2.2f, 1.5f, 3.2f}},
      {"punch", [](Animator& a, GameObject&) { a.setTrigger("punchL"); }, 0.16f, {2.2f, 1.5f, 3.2f}},
      {"fly",
       [](Animator& a, GameObject& h) {
         a.setBool("fly", true);
         h.transform().setPosition({0, 1.2f, 0});
       },
       0.6f, {2.2f, 1.5f, 3.2f}},
      {"crawl",
       [](Animator& a, GameObject& h) {
         // As on a wall: pitched so that his forward points up it, belly to the wall.
         a.setBool("crawl", true);
         h.transform().setPosition({0, 0.8f, -0.35f});
         h.transform().setRotation(math::euler(-90, 0, 0));
       },
       0.55f, {2.2f, 1.5f, 3.2f}},
  };
  Application::setDataRoot(std::string(SKY_SOURCE_DIR) + "/data");  // the hero's animator controller
  const char* docs = std::getenv("SKY_POSE_SHOTS");
  const int width = docs ? 640 : 240, height = docs ? 480 : 180;
  // An empty set first: what the picture holds without the hero.
  Picture empty;
  std::vector<Picture> pictures;
  for (int k = -1; k < 5; ++k) {
    World world;
    GameObject* sun = world.createObject("sun");
    sun->transform().setRotation(math::euler(50, -30, 0));
    sun->addComponent<Light>();
    world.createObject("sky")->addComponent<RenderSettings>();
    auto* ground = world.createObject("ground")->addComponent<MeshRenderer>();
    ground->mesh = "plane";
    ground->setMaterial(0, "#8a9a7a");
    GameObject* wall = world.createObject("wall");
    wall->transform().setPosition({0, 2.5f, -1.0f});
    wall->transform().setLocalScale({6, 5, 0.6f});
    auto* wr = wall->addComponent<MeshRenderer>();
    wr->mesh = "box";
    wr->setMaterial(0, "#b8b0a4");
    if (k >= 0) {
      GameObject* hero = world.createObject("hero");
      auto* anim = hero->addComponent<Animator>();
      anim->controller = "Hero";
      FigureLook look;
      look.hasCape = true;
      FigureRig::build(*hero, look);
      world.step(2);
      shots[k].pose(*anim, *hero);
      world.advance(shots[k].seconds, 1.0f / 60);
    }
    GameObject* camObj = world.createObject("camera");
    camObj->transform().setPosition(shots[std::max(k, 0)].eye);
    camObj->transform().lookAt({0, 0.7f, 0});
    auto* cam = camObj->addComponent<Camera>();
    cam->fieldOfView = 40;
    cam->setActive();
    world.step(1, 0.0f);
    const std::string name = k < 0 ? std::string("set") : std::string("hero_") + shots[k].name;
    const std::string path =
        docs && k >= 0 ? std::string(docs) + "/" + name + ".png" : screenshotPath("pose_" + name + ".png");
    shoot(world, path, width, height);
    if (::testing::Test::IsSkipped()) return;
    Picture p;
    ASSERT_TRUE(load(path, p)) << path;
    (k < 0 ? empty : pictures.emplace_back()) = std::move(p);
  }
  // Share of pixels that differ clearly between two pictures.
  auto changed = [](const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x) n += math::length(a.at(x, y) - b.at(x, y)) > 0.15f;
    return static_cast<float>(n) / static_cast<float>(a.w * a.h);
  };
  for (int k = 0; k < 5; ++k) {
    EXPECT_GT(changed(pictures[k], empty), 0.015f) << shots[k].name << " shows the figure";
    if (k > 0) {
      EXPECT_GT(changed(pictures[k], pictures[0]), 0.01f) << shots[k].name << " differs from standing";
    }
  }
}

// A made picture drawn through a disc, turned, and an icon turned: what the minimap is drawn with.
TEST_F(Screenshot, MadePicturesTurnAndCropToADiscAndIconsTurn) {
  Log::setEcho(false);
  World w;
  w.createObject("Camera")->addComponent<Camera>();
  GameObject* canvas = w.createObject("Canvas");
  canvas->addComponent<Canvas>();
  // Two by two pixels: red and green on top, blue and white below.
  auto pic = std::make_shared<PixelImage>();
  pic->width = pic->height = 2;
  pic->rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  auto picture = [&](const char* name, Vec2 at, float turn) {
    GameObject* o = w.createObject(name, &canvas->transform());
    o->addComponent<UIRect>()->anchorAt({0, 0}, at, {200, 200});
    auto* im = o->addComponent<RawImage>();
    im->picture = pic;
    im->uvRotation = turn;
    im->cornerRadius = 100;
  };
  picture("Still", {200, 360}, 0);
  picture("Turned", {500, 360}, 90);  // a quarter turn counter-clockwise
  auto arrow = [&](const char* name, Vec2 at, float turn) {
    GameObject* o = w.createObject(name, &canvas->transform());
    o->addComponent<UIRect>()->anchorAt({0, 0}, at, {100, 100});
    auto* im = o->addComponent<Image>();
    im->icon = "arrow";
    im->color = Color(1, 0, 0, 1);
    im->rotation = turn;
  };
  arrow("Up", {800, 360}, 0);
  arrow("Right", {1000, 360}, -90);  // a quarter turn clockwise: it points right
  w.step();
  std::string path = screenshotPath("made_pictures.png");
  shoot(w, path);
  if (::testing::Test::IsSkipped()) return;
  Picture p;
  ASSERT_TRUE(load(path, p));
  auto is = [](Vec3 c, Vec3 want) { return glm::length(c - want) < 0.15f; };
  const Vec3 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), white(1, 1, 1);
  // Window rows run from the top: layout y 360 is row 360 of 720.
  EXPECT_TRUE(is(p.at(150, 310), red));  // the still picture as it is: red top-left
  EXPECT_TRUE(is(p.at(250, 310), green));
  EXPECT_TRUE(is(p.at(150, 410), blue));
  EXPECT_TRUE(is(p.at(250, 410), white));
  EXPECT_TRUE(is(p.at(450, 310), green));  // turned left: green comes to the top-left
  EXPECT_TRUE(is(p.at(450, 410), red));
  EXPECT_TRUE(is(p.at(550, 410), blue));
  EXPECT_TRUE(is(p.at(550, 310), white));
  // The disc: a corner of the square is not drawn.
  EXPECT_FALSE(is(p.at(105, 265), red));
  EXPECT_FALSE(is(p.at(405, 265), green));

  auto redAt = [&](int x, int y) {
    Vec3 c = p.at(x, y);
    return c.r > 0.6f && c.g < 0.3f && c.b < 0.3f;
  };
  EXPECT_TRUE(redAt(800, 327));    // the upright arrow's head above its centre
  EXPECT_FALSE(redAt(828, 369));   // nothing right of its shaft
  EXPECT_FALSE(redAt(1000, 327));  // the turned one has nothing above its centre
  EXPECT_TRUE(redAt(1028, 369));   // and its head to the right
}

// Overlapping widgets of different kinds (flat panels, icons, round discs, text) show in the order the
// canvas holds them, however the drawer gathers them into draws; and a ring filled to a fifth shows only
// that fifth, a panel's rounded corner leaves its corner pixel clear.
TEST_F(Screenshot, OverlappingWidgetsOfEveryKindShowInCanvasOrder) {
  Log::setEcho(false);
  World w;
  w.createObject("Camera")->addComponent<Camera>();
  GameObject* canvas = w.createObject("Canvas");
  canvas->addComponent<Canvas>();
  auto widget = [&](const char* name, Vec2 at, Vec2 size) {
    GameObject* o = w.createObject(name, &canvas->transform());
    o->addComponent<UIRect>()->anchorAt({0, 0}, at, size);
    return o;
  };
  auto panel = [&](const char* name, Vec2 at, Vec2 size, Color c, float radius = 0) {
    auto* p = widget(name, at, size)->addComponent<Panel>();
    p->color = c;
    p->cornerRadius = radius;
  };
  auto image = [&](const char* name, Vec2 at, Vec2 size, const char* icon, Color c) {
    auto* im = widget(name, at, size)->addComponent<Image>();
    im->icon = icon;
    im->color = c;
    return im;
  };
  const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), yellow(1, 1, 0, 1);
  panel("Ground", {200, 360}, {240, 240}, red, 30);
  image("Star", {200, 360}, {220, 220}, "star", green);     // textured, over the ground
  panel("Cover", {200, 360}, {100, 100}, blue);             // flat, over the star
  image("Far star", {700, 360}, {200, 200}, "star", green); // textured again, clear of the cover
  image("Top star", {200, 360}, {60, 60}, "star", yellow);  // textured, over the cover
  image("Disc", {700, 360}, {60, 60}, "circle", blue);      // round, over the far star
  GameObject* label = widget("Label", {700, 360}, {40, 40});
  auto* t = label->addComponent<Text>();
  t->text = "I";
  t->fontSize = 40;
  t->color = yellow;
  t->shadow = false;
  Image* ring = image("Ring", {1050, 360}, {200, 200}, "ring", green);
  ring->fillMethod = FillMethod::Radial;
  ring->fillAmount = 0.2f;
  w.step();
  std::string path = screenshotPath("widget_order.png");
  shoot(w, path);
  if (::testing::Test::IsSkipped()) return;
  Picture p;
  ASSERT_TRUE(load(path, p));
  auto is = [&](int x, int y, Vec3 want) {
    const Vec3 c = p.at(x, y);
    return glm::length(c - want) < 0.2f;
  };
  // Window rows run from the top: layout y 360 is row 360.
  EXPECT_TRUE(is(200, 360, Vec3(1, 1, 0))) << "the top star over the cover";
  EXPECT_TRUE(is(165, 360, Vec3(0, 0, 1))) << "the cover over the star, beside the top star";
  EXPECT_TRUE(is(200, 280, Vec3(0, 1, 0))) << "the star over the ground, above the cover";
  EXPECT_TRUE(is(95, 255, Vec3(1, 0, 0))) << "the ground's inner corner area";
  EXPECT_FALSE(is(81, 241, Vec3(1, 0, 0))) << "the ground's rounded corner pixel is clear";
  EXPECT_TRUE(is(700, 280, Vec3(0, 1, 0))) << "the far star";
  EXPECT_TRUE(is(680, 360, Vec3(0, 0, 1))) << "the disc over the far star";
  // The letter, over the disc: a bright yellow stroke somewhere in its middle row.
  bool letter = false;
  for (int x = 690; x < 710; ++x) letter = letter || is(x, 360, Vec3(1, 1, 0));
  EXPECT_TRUE(letter) << "the text over the disc";
  // The ring's fifth runs from twelve o'clock to about two.
  const float rr = 100 * 0.82f;
  EXPECT_TRUE(is(1050 + static_cast<int>(rr * std::sin(0.6f)), 360 - static_cast<int>(rr * std::cos(0.6f)),
                 Vec3(0, 1, 0)));
  EXPECT_FALSE(is(1050 + static_cast<int>(rr * std::sin(2.0f)), 360 - static_cast<int>(rr * std::cos(2.0f)),
                  Vec3(0, 1, 0)));
  EXPECT_FALSE(is(1050 - static_cast<int>(rr * std::sin(0.6f)), 360 - static_cast<int>(rr * std::cos(0.6f)),
                  Vec3(0, 1, 0)));
}

// The sky looking straight at the sun: a round bright disc in the middle of the picture, fading into a
// glow, with the open sky well away from it; a building in front of the sun hides the disc.
TEST_F(Screenshot, TheSunIsARoundDiscInTheSkyAndBuildingsHideIt) {
  Log::setEcho(false);
  for (bool hidden : {false, true}) {
    World w;
    GameObject* sun = w.createObject("sun");
    sun->transform().setRotation(math::euler(25, 40, 0));
    sun->addComponent<Light>();
    w.createObject("look")->addComponent<RenderSettings>();
    const Vec3 toSun = -sun->transform().forward();
    GameObject* camObj = w.createObject("camera");
    camObj->transform().setPosition({0, 2, 0});
    camObj->transform().lookAt(Vec3(0, 2, 0) + toSun);
    auto* cam = camObj->addComponent<Camera>();
    cam->fieldOfView = 40;
    cam->setActive();
    if (hidden) {
      GameObject* wall = w.createObject("wall");
      wall->transform().setPosition(Vec3(0, 2, 0) + toSun * 60.0f);
      wall->transform().lookAt(Vec3(0, 2, 0));
      wall->transform().setLocalScale({40, 40, 1});
      wall->addComponent<MeshRenderer>()->setMaterial(0, "#606060");
    }
    w.step(1, 0.0f);
    const std::string path = screenshotPath(hidden ? "sun_hidden.png" : "sun.png");
    shoot(w, path, 320, 240);
    if (::testing::Test::IsSkipped()) return;
    Picture p;
    ASSERT_TRUE(load(path, p));
    auto bright = [](Vec3 c) { return (c.r + c.g + c.b) / 3; };
    const float centre = bright(p.at(160, 120));
    if (hidden) {
      EXPECT_LT(centre, 0.6f) << "the wall hides the sun";
      continue;
    }
    EXPECT_GT(centre, 0.97f) << "the disc in the middle";
    // Round: as bright 4 pixels left, right, up and down (about 0.6 degrees), and the glow around it
    // fading away from it.
    const float ring[4] = {bright(p.at(156, 120)), bright(p.at(164, 120)), bright(p.at(160, 116)),
                           bright(p.at(160, 124))};
    for (float r : ring) EXPECT_NEAR(r, ring[0], 0.03f);
    const float near = bright(p.at(160 + 25, 120)), far = bright(p.at(160 + 120, 120));
    EXPECT_LT(near, centre - 0.05f) << "the disc ends";
    EXPECT_LT(far, near) << "the glow fades";
    EXPECT_GT(p.at(160 + 120, 120).b, p.at(160 + 120, 120).r) << "open sky away from the sun";
  }
}

// A pillar in the sun on flat ground, seen from several sides and distances within the shadow distance:
// its shadow darkens the ground where the sun's ray through it lands and not beside it, and the pillar's
// face turned from the sun looks the same with shadows as without. The shadow map follows the view, so
// each view is fitted anew.
TEST_F(Screenshot, APillarsShadowFallsAwayFromTheSunSeenFromAnySide) {
  Log::setEcho(false);
  World w;
  GameObject* sun = w.createObject("sun");
  sun->transform().setRotation(math::euler(50, 30, 0));
  sun->addComponent<Light>();
  w.createObject("look")->addComponent<RenderSettings>();  // shadows to 70 m
  auto block = [&](const char* name, Vec3 at, Vec3 size) {
    GameObject* o = w.createObject(name);
    o->transform().setPosition(at);
    o->transform().setLocalScale(size);
    o->addComponent<MeshRenderer>()->setMaterial(0, "#a0a0a0");
  };
  block("ground", {0, -0.1f, 0}, {300, 0.2f, 300});
  block("pillar", {0, 6, 0}, {1.2f, 12, 1.2f});
  GameObject* camObj = w.createObject("camera");
  auto* cam = camObj->addComponent<Camera>();
  cam->setActive();
  // Along the ground away from the sun, 5 m from the pillar: in its 12 m shadow. Beside that, 4 m off
  // the ray: in the sun.
  Vec3 away = sun->transform().forward();
  away.y = 0;
  away = math::normalize(away);
  const Vec3 side(-away.z, 0, away.x);
  const Vec3 shade = away * 5.0f, lit = away * 5.0f + side * 4.0f;
  const Vec3 backFace = -away * 0.6f + Vec3(0, 3, 0);  // on the pillar's side turned from the sun
  const Vec2 size(640, 360);
  auto bright = [](Vec3 c) { return (c.r + c.g + c.b) / 3; };
  auto onScreen = [&](Vec3 s) { return s.z > 0 && s.x > 2 && s.y > 2 && s.x < size.x - 3 && s.y < size.y - 3; };
  struct View {
    Vec3 from;  // relative to the shaded spot
    const char* what;
  };
  const View views[] = {{side * 18.0f + Vec3(0, 9, 0), "from the side"},
                        {-side * 18.0f + Vec3(0, 9, 0), "from the other side"},
                        {away * 20.0f + Vec3(0, 10, 0), "facing the pillar's shaded side"},
                        {(away + side) * 14.0f + Vec3(0, 7, 0), "at a slant"},
                        {side * 50.0f + Vec3(0, 18, 0), "from 53 m"}};
  const std::string path = screenshotPath("pillar_shadow.png");
  int backFacesSeen = 0;
  for (const View& v : views) {
    SCOPED_TRACE(v.what);
    camObj->transform().setPosition(shade + v.from);
    camObj->transform().lookAt((shade + lit) * 0.5f);
    w.step(1, 0.0f);
    const Vec3 spots[3] = {cam->worldToScreenPoint(shade, size), cam->worldToScreenPoint(lit, size),
                           cam->worldToScreenPoint(backFace, size)};
    ASSERT_TRUE(onScreen(spots[0]) && onScreen(spots[1])) << "both spots are in the picture";
    const bool backSeen = onScreen(spots[2]) &&
                          math::dot(math::normalize(camObj->transform().position() - backFace), away) > 0.3f;
    backFacesSeen += backSeen ? 1 : 0;
    float look[2][3] = {};  // [shadows on, off][spot]
    for (int on = 0; on < 2; ++on) {
      graphicsSettings().shadows = on == 0;
      shoot(w, path, static_cast<int>(size.x), static_cast<int>(size.y));
      graphicsSettings().shadows = true;
      if (::testing::Test::IsSkipped()) return;
      Picture p;
      ASSERT_TRUE(load(path, p));
      for (int k = 0; k < 3; ++k)
        if (k < 2 || backSeen) look[on][k] = bright(p.at(static_cast<int>(spots[k].x), static_cast<int>(spots[k].y)));
    }
    EXPECT_LT(look[0][0], look[0][1] * 0.8f) << "the pillar's shadow";
    EXPECT_NEAR(look[0][1], look[1][1], 2.0f / 255) << "the sunlit ground beside it";
    EXPECT_NEAR(look[1][0], look[1][1], 0.04f) << "without shadows the two spots look alike";
    if (backSeen) {
      EXPECT_NEAR(look[0][2], look[1][2], 2.0f / 255) << "the face the sun does not light";
    }
  }
  EXPECT_GE(backFacesSeen, 1) << "some view shows the pillar's shaded side";
}

}  // namespace
}  // namespace sky
