// The minimap kit: where markers land on the turning round map and on the full map, markers coming and
// going with their objects, opening and closing the full map (not over a stopped clock), the full map's
// names clear of the icons and on the picture, and the map picture of a ground plan.
#include "platform/input.h"
#include "platform/kits/minimap/minimap.h"
#include "platform/render_components.h"
#include "platform/ui.h"
#include "render/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace sky {
namespace {

// Picture colour at a world point (x, z) of a plan.
Color pixelAt(const MinimapLayout& l, const PixelImage& p, Vec2 w) {
  const Vec2 uv = l.toUV(w);
  const int x = std::clamp(static_cast<int>(uv.x * p.width), 0, p.width - 1);
  const int y = std::clamp(static_cast<int>(uv.y * p.height), 0, p.height - 1);
  const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
  return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
}

bool near(const Color& a, const Color& b) {
  return std::fabs(a.r - b.r) < 0.01f && std::fabs(a.g - b.g) < 0.01f && std::fabs(a.b - b.b) < 0.01f;
}

// A HUD with the round map (200 reference pixels across, range 100 m) and a full map canvas (600 across,
// showing a 1000 m plan), a hero at the origin and a camera behind him.
class MinimapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::reset();
    UI::cancelPointers();
    UI::setScreenSize(1280, 720);
    Log::setEcho(false);
    GameObject* city = world.createObject("City");
    plan = city->addComponent<MinimapLayout>();
    plan->boundsMin = {-500, -500};
    plan->boundsMax = {500, 500};
    plan->rects.push_back({{-7, -500}, {7, 500}, MapGround::Road});

    hero = world.createObject("Hero");
    hero->addComponent<MinimapMarker>()->icon = "hero";
    camera = world.createObject("Camera");
    camera->addComponent<Camera>();

    GameObject* canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* mini = world.createObject("Minimap", &canvas->transform());
    mini->addComponent<UIRect>()->anchorAt({1, 1}, {-120, -120}, {200, 200});
    mini->addComponent<Panel>();
    mini->addComponent<Button>()->onClick.push_back(UIAction{Ref<GameObject>(mini), "openMap", {}});
    GameObject* image = world.createObject("Map", &mini->transform());
    image->addComponent<UIRect>()->stretch();
    image->addComponent<RawImage>()->raycastTarget = false;

    full = world.createObject("MapCanvas");
    full->addComponent<Canvas>()->navigation = true;
    GameObject* back = world.createObject("Backdrop", &full->transform());
    back->addComponent<UIRect>()->stretch();
    back->addComponent<Panel>();
    auto* close = back->addComponent<Button>();
    close->onClick.push_back(UIAction{Ref<GameObject>(mini), "closeMap", {}});
    close->cancel = true;
    GameObject* fullImage = world.createObject("Map", &full->transform());
    fullImage->addComponent<UIRect>()->anchorAt({0.5f, 0.5f}, {0, 0}, {600, 600});
    fullImage->addComponent<RawImage>()->raycastTarget = false;

    map = mini->addComponent<Minimap>();
    map->target = hero;
    map->range = 100;
    map->mapImage = image->getComponent<RawImage>();
    map->fullMap = full;
    map->fullMapImage = fullImage->getComponent<RawImage>();
    world.step();
  }
  void TearDown() override {
    UI::cancelPointers();
    Input::reset();
  }
  // The camera looks along yaw (degrees) from behind the hero.
  void look(float yaw) {
    camera->transform().setRotation(math::euler({10, yaw, 0}));
    world.step();
  }
  GameObject* marker(const char* icon, Vec3 at) {
    GameObject* o = world.createObject(icon);
    o->transform().setPosition(at);
    o->addComponent<MinimapMarker>()->icon = icon;
    return o;
  }
  // The shown marker widgets under a layer: icon shape -> position in reference pixels.
  std::vector<std::pair<std::string, Vec2>> shown(GameObject& layer) {
    std::vector<std::pair<std::string, Vec2>> out;
    for (Transform* t : layer.transform().children()) {
      GameObject& o = t->gameObject();
      if (!o.activeSelf() || o.name().rfind("Marker", 0) != 0) continue;
      auto* icon = o.transform().children().front()->gameObject().getComponent<Image>();
      out.emplace_back(icon->icon, o.getComponent<UIRect>()->position);
    }
    return out;
  }
  Vec2 shownAt(GameObject& layer, const std::string& shape) {
    for (auto& [s, at] : shown(layer))
      if (s == shape) return at;
    ADD_FAILURE() << "no " << shape << " shown";
    return Vec2(1e9f);
  }
  // The icon widget of the shown marker drawn with `shape`, or nullptr.
  Image* iconOf(GameObject& layer, const std::string& shape) {
    for (Transform* t : layer.transform().children()) {
      if (!t->gameObject().activeSelf() || t->gameObject().name().rfind("Marker", 0) != 0) continue;
      auto* icon = t->children().front()->gameObject().getComponent<Image>();
      if (icon->icon == shape) return icon;
    }
    return nullptr;
  }
  bool isShown(GameObject& layer, const std::string& shape) {
    for (auto& [s, at] : shown(layer))
      if (s == shape) return true;
    return false;
  }
  // One press of a key, as a frame with it down and one with it up.
  void key(const char* k) {
    Input::setKey(k, true);
    world.step();
    Input::setKey(k, false);
    world.step();
  }

  World world;
  MinimapLayout* plan = nullptr;
  GameObject* hero = nullptr;
  GameObject* camera = nullptr;
  GameObject* full = nullptr;
  Minimap* map = nullptr;
};

TEST(MinimapOffset, TheViewsHeadingPointsUpAndTheRestTurnsWithIt) {
  struct Case {
    float yaw;
    Vec3 point;
    Vec2 expected;  // pixels from the centre on a map of radius 100 for 50 m
  };
  const Case cases[] = {
      {0, {0, 0, 25}, {0, 50}},       // ahead (north) is up
      {0, {25, 0, 0}, {50, 0}},       // east is right
      {90, {25, 0, 0}, {0, 50}},      // looking east: east is up
      {90, {0, 0, 25}, {-50, 0}},     // and north is left
      {180, {0, 0, 25}, {0, -50}},    // looking south: north is down
      {-90, {0, 0, 25}, {50, 0}},     // looking west: north is right
      {45, {10, 0, 10}, {0, 28.28f}}, // along the diagonal
  };
  for (const Case& c : cases) {
    bool inside = false;
    Vec2 at = Minimap::mapOffset(Vec3(0), c.yaw, 50, 100, c.point, &inside);
    EXPECT_NEAR(at.x, c.expected.x, 0.05f) << "yaw " << c.yaw;
    EXPECT_NEAR(at.y, c.expected.y, 0.05f) << "yaw " << c.yaw;
    EXPECT_TRUE(inside);
  }
  bool inside = true;
  Minimap::mapOffset(Vec3(10, 0, 10), 0, 50, 100, Vec3(10, 0, 70), &inside);
  EXPECT_FALSE(inside);  // 60 m away: past the rim
}

TEST_F(MinimapTest, MarkersSitWhereTheyAreFromTheHeroAndTurnWithTheCamera) {
  GameObject& layer = map->gameObject();
  hero->transform().setPosition({100, 0, 100});
  marker("missionGiver", {100, 0, 150});  // 50 m north of the hero
  marker("police", {130, 0, 100});        // 30 m east
  look(0);
  // Range 100 m over a radius of 100 reference pixels: a metre a pixel.
  EXPECT_NEAR(shownAt(layer, "alert").x, 0, 0.1f);
  EXPECT_NEAR(shownAt(layer, "alert").y, 50, 0.1f);
  EXPECT_NEAR(shownAt(layer, "shield").x, 30, 0.1f);
  EXPECT_NEAR(shownAt(layer, "shield").y, 0, 0.1f);
  EXPECT_NEAR(shownAt(layer, "arrow").x, 0, 0.1f);  // the hero at the centre

  look(90);  // the camera turns to the east: east is up now, north to the left
  EXPECT_NEAR(shownAt(layer, "shield").x, 0, 0.1f);
  EXPECT_NEAR(shownAt(layer, "shield").y, 30, 0.1f);
  EXPECT_NEAR(shownAt(layer, "alert").x, -50, 0.1f);
  EXPECT_NEAR(shownAt(layer, "alert").y, 0, 0.1f);
  // The picture turns the same way: the hero's spot at the centre, turned by the view.
  const RawImage& img = *map->mapImage;
  EXPECT_NEAR(img.uvRotation, 90, 0.01f);
  const Vec2 heroUV = plan->toUV({100, 100});
  EXPECT_NEAR(img.uvCenter.x, heroUV.x, 1e-4f);
  EXPECT_NEAR(img.uvCenter.y, heroUV.y, 1e-4f);
  EXPECT_NEAR(img.uvSize.x, 0.2f, 1e-4f);  // 200 m of a 1000 m plan
  // The picture's right edge shows what lies 100 m to the camera's right (south of the hero).
  const auto uv = img.cornerUVs();
  const Vec2 rightMid = (uv[1] + uv[2]) * 0.5f;
  const Vec2 south = plan->toUV({100, 0});
  EXPECT_NEAR(rightMid.x, south.x, 1e-4f);
  EXPECT_NEAR(rightMid.y, south.y, 1e-4f);

  // The hero's arrow points along his heading relative to the view: facing north under an eastward view,
  // it points left (a quarter turn counter-clockwise).
  hero->transform().setRotation(math::euler({0, 0, 0}));
  world.step();
  Image* arrow = iconOf(layer, "arrow");
  ASSERT_TRUE(arrow);
  EXPECT_NEAR(arrow->rotation, 90, 0.01f);
}

TEST_F(MinimapTest, AMarkerComesAndGoesWithItsObjectAndFarOnesStayOffUnlessPinnedToTheRim) {
  GameObject& layer = map->gameObject();
  look(0);
  GameObject* giver = marker("missionGiver", {0, 0, 40});
  world.step();
  EXPECT_TRUE(isShown(layer, "alert"));
  giver->setActive(false);
  world.step();
  EXPECT_FALSE(isShown(layer, "alert"));
  giver->setActive(true);
  world.step();
  EXPECT_TRUE(isShown(layer, "alert"));
  giver->getComponent<MinimapMarker>()->visible = false;
  world.step();
  EXPECT_FALSE(isShown(layer, "alert"));
  giver->getComponent<MinimapMarker>()->visible = true;
  world.step();
  world.destroy(giver);
  world.step();
  world.step();
  EXPECT_FALSE(isShown(layer, "alert"));

  // 300 m away: off the round map, unless it keeps to the rim (on the line towards it).
  GameObject* far = marker("objective", {300, 0, 0});
  world.step();
  EXPECT_FALSE(isShown(layer, "star"));
  far->getComponent<MinimapMarker>()->showAtEdge = true;
  world.step();
  const Vec2 at = shownAt(layer, "star");
  EXPECT_NEAR(at.y, 0, 0.1f);
  EXPECT_GT(at.x, 80);
  EXPECT_LE(at.x, 100);
  // A colour given on the marker wins over the icon's own.
  far->getComponent<MinimapMarker>()->color = Color(1, 0, 1, 1);
  world.step();
  Image* star = iconOf(layer, "star");
  ASSERT_TRUE(star);
  EXPECT_TRUE(near(star->color, Color(1, 0, 1, 1)));
}

TEST_F(MinimapTest, TheHerosMarkerStaysWhileHeRidesHiddenInAVehicle) {
  GameObject& layer = map->gameObject();
  GameObject* other = marker("police", {0, 0, 20});
  world.step();
  EXPECT_TRUE(isShown(layer, "arrow"));
  hero->setActive(false);
  other->setActive(false);
  world.step();
  EXPECT_TRUE(isShown(layer, "arrow"));  // the map's centre
  EXPECT_FALSE(isShown(layer, "shield"));  // anyone else goes with his object
}

TEST_F(MinimapTest, HiddenInAVehicleTheHerosArrowPointsWhereTheVehicleHeads) {
  look(0);  // the view north: the arrow's turn is its heading's, counter-clockwise
  GameObject* heli = world.createObject("Heli");
  heli->transform().setRotation(math::euler({0, 90, 0}));   // nose east
  hero->transform().setRotation(math::euler({0, 225, 0}));  // he faced south-west as he climbed in
  hero->transform().setParent(&heli->transform());
  struct Case {
    const char* name;
    bool hidden;
    float arrow;  // degrees counter-clockwise from up
  };
  for (const Case& c :
       {Case{"walking beside it: his own heading", false, -225}, Case{"hidden inside: the nose", true, -90}}) {
    SCOPED_TRACE(c.name);
    hero->setActive(!c.hidden);
    world.step();
    Image* arrow = iconOf(map->gameObject(), "arrow");
    ASSERT_TRUE(arrow);
    EXPECT_NEAR(std::remainder(arrow->rotation - c.arrow, 360.0f), 0, 0.1f);
  }
  heli->transform().setRotation(math::euler({0, -45, 0}));  // it turns: the arrow with it
  world.step();
  EXPECT_NEAR(std::remainder(iconOf(map->gameObject(), "arrow")->rotation - 45, 360.0f), 0, 0.1f);
}

TEST_F(MinimapTest, TapOrMOpensTheFullMapAndEscapeOrATapClosesIt) {
  ASSERT_FALSE(full->activeSelf());  // closed at start
  marker("jobPickup", {250, 0, -250});
  // A named place: its name on the full map only, and nothing of it on the round map.
  auto* castle = marker("place", {20, 0, 20})->getComponent<MinimapMarker>();
  castle->label = "Old Castle";
  castle->fullMapOnly = true;
  world.step();
  EXPECT_EQ(shown(map->gameObject()).size(), 1u);  // the hero alone

  key("M");
  EXPECT_TRUE(full->activeSelf());
  EXPECT_TRUE(map->mapOpen());
  // The full map is north up and shows the whole plan: (250, -250) of a 1000 m plan on 600 pixels.
  GameObject& layer = map->fullMapImage->gameObject();
  EXPECT_NEAR(shownAt(layer, "person").x, 150, 0.5f);
  EXPECT_NEAR(shownAt(layer, "person").y, -150, 0.5f);
  EXPECT_NEAR(shownAt(layer, "arrow").x, 0, 0.5f);

  // The place's name stands beside its dot; the other markers have none.
  std::vector<std::string> labels;
  for (Transform* t : layer.transform().children())
    if (t->gameObject().activeSelf() && t->gameObject().name().rfind("Marker", 0) == 0)
      if (auto* text = t->gameObject().getComponentInChildren<Text>(); text && !text->text.empty())
        labels.push_back(text->text);
  EXPECT_EQ(labels, std::vector<std::string>{"Old Castle"});
  key("Escape");
  EXPECT_FALSE(full->activeSelf());
  EXPECT_FALSE(map->mapOpen());

  UI::tap(map->gameObject());
  world.step();
  EXPECT_TRUE(full->activeSelf());
  UI::tap(*world.find("MapCanvas/Backdrop"));
  world.step();
  EXPECT_FALSE(full->activeSelf());

  key("M");
  EXPECT_TRUE(full->activeSelf());
  key("M");  // M again closes it too
  EXPECT_FALSE(full->activeSelf());

  // Hiding the round map (the story mode) closes the full map and the key does nothing.
  key("M");
  map->gameObject().setActive(false);
  world.step();
  EXPECT_FALSE(full->activeSelf());
  key("M");
  EXPECT_FALSE(full->activeSelf());
}

TEST_F(MinimapTest, OffThePlanTheFullMapKeepsTheHeroAndPinnedMarkersAtItsEdgeAndDropsTheRest) {
  // The plan is 1000 m on 600 pixels; an icon of 30 pixels keeps 15 from the edge.
  struct Case {
    const char* name;
    Vec3 hero;
    Vec2 heroAt;
  };
  const Case cases[] = {
      {"east of the plan", {700, 0, 0}, {285, 0}},
      {"far south-west", {-900, 0, -900}, {-285, -285}},
      {"north, a little east", {100, 0, 1000}, {28.5f, 285}},
      {"on the plan", {200, 0, 100}, {120, 60}},
  };
  GameObject* pinned = marker("objective", {0, 0, -900});
  pinned->getComponent<MinimapMarker>()->showAtEdge = true;
  marker("police", {0, 0, 900});  // not pinned: off the plan it is not shown
  map->openMap();
  GameObject& layer = map->fullMapImage->gameObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hero->transform().setPosition(c.hero);
    world.step();
    const Vec2 at = shownAt(layer, "arrow");
    EXPECT_NEAR(at.x, c.heroAt.x, 0.5f);
    EXPECT_NEAR(at.y, c.heroAt.y, 0.5f);
    EXPECT_NEAR(shownAt(layer, "star").x, 0, 0.5f);
    EXPECT_NEAR(shownAt(layer, "star").y, -285, 0.5f);
    EXPECT_FALSE(isShown(layer, "shield"));
  }
}

TEST_F(MinimapTest, TheFullMapsNamesStayOnThePictureClearOfTheIconsAndAreDrawnOverThem) {
  // The full map: 600 reference pixels for 1000 m, so 0.6 pixels a metre; its icons are 30 pixels across.
  struct Other {
    const char* icon;
    Vec3 from;  // metres from the place
  };
  struct Case {
    const char* name;
    Vec3 place;
    std::vector<Other> others;
    int right;  // 1: the name stands to the right of its dot, as it reads best; 0: it does not; -1: either
  };
  const Case cases[] = {
      {"in open ground", {-200, 0, 100}, {}, 1},
      {"a garage just east", {-200, 0, 100}, {{"garage", {30, 0, 0}}}, 0},
      {"icons east and west", {-200, 0, 100}, {{"garage", {30, 0, 0}}, {"missionGiver", {-30, 0, 0}}}, -1},
      {"at the east edge", {490, 0, 0}, {}, 0},
      {"in the north-east corner", {490, 0, 490}, {}, 0},
      {"in the south-west corner", {-490, 0, -490}, {}, 1},
      {"a crowd",
       {100, 0, -100},
       {{"police", {25, 0, 0}}, {"missionGiver", {-25, 0, 0}}, {"vehicle", {0, 0, 25}}, {"garage", {0, 0, -25}}},
       -1},
  };
  GameObject& layer = map->fullMapImage->gameObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GameObject*> made;
    GameObject* place = marker("place", c.place);
    auto* pm = place->getComponent<MinimapMarker>();
    pm->label = "Shanti Building";
    pm->fullMapOnly = true;
    made.push_back(place);
    for (const Other& o : c.others) made.push_back(marker(o.icon, c.place + o.from));
    hero->transform().setPosition({0, 0, -400});
    map->openMap();
    world.step();
    world.step();

    GameObject* label = nullptr;
    std::vector<GameObject*> icons;
    int placeIndex = -1, lastOther = -1, heroIndex = -1;
    for (Transform* t : layer.transform().children()) {
      GameObject& o = t->gameObject();
      if (!o.activeSelf() || o.name().rfind("Marker", 0) != 0) continue;
      const std::string shape = o.transform().children().front()->gameObject().getComponent<Image>()->icon;
      const int index = t->siblingIndex();
      auto* text = o.getComponentInChildren<Text>();
      if (text && text->text == "Shanti Building") {
        label = &text->gameObject();
        placeIndex = index;
      } else if (shape == "arrow") {
        heroIndex = index;
      } else {
        icons.push_back(&o);
        lastOther = std::max(lastOther, index);
      }
    }
    ASSERT_TRUE(label);
    const Rect name = UI::rectOf(*label);
    const Rect picture = UI::rectOf(layer);
    EXPECT_GE(name.min.x, picture.min.x);
    EXPECT_LE(name.max.x, picture.max.x);
    EXPECT_GE(name.min.y, picture.min.y);
    EXPECT_LE(name.max.y, picture.max.y);
    EXPECT_GE(name.size().x, Minimap::labelWidth("Shanti Building", Minimap::kLabelFontSize) - 0.5f);
    for (GameObject* icon : icons) {
      const Rect r = UI::rectOf(*icon);
      const bool apart = name.max.x <= r.min.x + 0.5f || name.min.x >= r.max.x - 0.5f || name.max.y <= r.min.y + 0.5f ||
                         name.min.y >= r.max.y - 0.5f;
      EXPECT_TRUE(apart) << "the name covers the "
                         << icon->transform().children().front()->gameObject().getComponent<Image>()->icon << " icon";
    }
    const Vec2 dot = UI::rectOf(label->transform().parent()->gameObject()).center();
    if (c.right >= 0) {
      EXPECT_EQ(name.min.x > dot.x, c.right == 1);
    }
    // Drawn over the other icons, under the hero's arrow.
    EXPECT_GT(placeIndex, lastOther);
    EXPECT_GT(heroIndex, placeIndex);
    map->closeMap();
    for (GameObject* o : made) world.destroy(o);
    world.step();
  }
}

TEST_F(MinimapTest, TheFullMapStaysShutOverAStoppedClockOrAShownPanelOfItsListAndClosesWhenOneComes) {
  GameObject* result = world.createObject("ResultPanel");
  result->setActive(false);
  map->shutWhileShown.emplace_back(result);
  struct Case {
    const char* name;
    std::function<void(bool)> stop;  // true: stopped, false: going on again
  };
  const Case cases[] = {
      {"a pause: the clock stands", [](bool on) { Time::setTimeScale(on ? 0.0f : 1.0f); }},
      {"a result panel shown", [&](bool on) { result->setActive(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.stop(true);
    key("M");
    EXPECT_FALSE(full->activeSelf());
    UI::tap(map->gameObject());
    world.step();
    EXPECT_FALSE(full->activeSelf());
    c.stop(false);
    key("M");
    ASSERT_TRUE(full->activeSelf());
    c.stop(true);  // while it is open
    world.step();
    EXPECT_FALSE(full->activeSelf());
    EXPECT_FALSE(map->mapOpen());
    c.stop(false);
    world.step();
    EXPECT_FALSE(full->activeSelf()) << "it stays shut when the game goes on";
  }
}

TEST(MinimapLabel, TheRoomGivenToANameHoldsItAsTheUIDrawsIt) {
  render::Font font;
  std::string error;
  ASSERT_TRUE(font.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error))
      << error;
  for (const char* name : {"Hospital", "City Center", "Shanti Building", "Army Base", "Farm Area", "Old Castle",
                           "Andiville", "Lake", "WWW MMM", "iiii llll", "Mission 7 (North)"}) {
    SCOPED_TRACE(name);
    const float drawn = font.width(name, Minimap::kLabelFontSize, true);
    const float room = Minimap::labelWidth(name, Minimap::kLabelFontSize);
    EXPECT_GE(room, drawn);
    EXPECT_LE(room, drawn * 1.05f + 4) << "not so wide that it shuts out sides that are free";
  }
  // Letters beyond ASCII are given a wide letter's room.
  const std::string accented = "Caf\xc3\xa9 M\xc3\xbcller";
  EXPECT_GE(Minimap::labelWidth(accented, Minimap::kLabelFontSize),
            font.width(accented, Minimap::kLabelFontSize, true));
}

TEST(MinimapLayoutTest, ThePictureShowsEachGroundKindWhereItIsWithNorthAtTheTop) {
  World world;
  auto* plan = world.createObject("City")->addComponent<MinimapLayout>();
  plan->boundsMin = {-200, -100};  // wider than deep: the picture covers the 400 m square
  plan->boundsMax = {200, 100};
  plan->rects = {{{-200, 50}, {200, 100}, MapGround::Water},  // the north strip
                 {{-7, -100}, {7, 100}, MapGround::Road},
                 {{50, -50}, {100, 0}, MapGround::Building},
                 {{-100, -60}, {-60, -20}, MapGround::Park}};
  std::shared_ptr<const PixelImage> p = plan->picture(512);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->width, 512);
  ASSERT_EQ(p->rgba.size(), 512u * 512u * 4u);
  const PixelImage& img = *p;
  EXPECT_TRUE(near(pixelAt(*plan, img, {-150, 80}), MinimapLayout::groundColor(MapGround::Water)));
  EXPECT_TRUE(near(pixelAt(*plan, img, {0, 80}), MinimapLayout::groundColor(MapGround::Road)));  // painted later
  EXPECT_TRUE(near(pixelAt(*plan, img, {0, -80}), MinimapLayout::groundColor(MapGround::Road)));
  EXPECT_TRUE(near(pixelAt(*plan, img, {75, -25}), MinimapLayout::groundColor(MapGround::Building)));
  EXPECT_TRUE(near(pixelAt(*plan, img, {-80, -40}), MinimapLayout::groundColor(MapGround::Park)));
  EXPECT_TRUE(near(pixelAt(*plan, img, {150, -80}), MinimapLayout::groundColor(MapGround::Land)));
  // North (larger z) is nearer the top row.
  EXPECT_LT(plan->toUV({0, 80}).y, plan->toUV({0, -80}).y);

  // The same plan again (a reload of the level) gets the same picture without painting; another plan
  // gets its own.
  auto* again = world.createObject("City 2")->addComponent<MinimapLayout>();
  again->boundsMin = plan->boundsMin;
  again->boundsMax = plan->boundsMax;
  again->rects = plan->rects;
  EXPECT_EQ(again->picture(512).get(), p.get());
  again->rects.pop_back();
  EXPECT_NE(again->picture(512).get(), p.get());
}

}  // namespace
}  // namespace sky
