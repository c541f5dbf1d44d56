// Render components and the CPU side of the renderer: materials, models, meshes, cameras, lines,
// particles, icons and the font.
#include "platform/render_components.h"
#include "render/font.h"
#include "render/icons.h"
#include "render/mesh_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace sky {
namespace {

// A six-digit literal is read as two hex digits a channel, each divided by 255: #336699 gives r =
// 0x33 / 255 = 0.2 and b = 0x99 / 255 = 0.6.
TEST(Materials, NamesAndColourLiteralsResolve) {
  EXPECT_TRUE(Materials::valid("hero1_suit"));
  Material m = Materials::resolve("#336699");
  EXPECT_NEAR(m.color.r, 0x33 / 255.0f, 1e-5);
  EXPECT_NEAR(m.color.b, 0x99 / 255.0f, 1e-5);
  EXPECT_EQ(m.emissive, Color::black());
  // Digits seven and eight are the alpha, here 0x80 / 255, about 0.5. The trailing "!" makes the
  // colour glow as well: without it the emissive colour stays black, as the literal above shows.
  Material glow = Materials::resolve("#ff800080!");
  EXPECT_NEAR(glow.color.a, 0x80 / 255.0f, 1e-5);
  EXPECT_NEAR(glow.emissive.g, 0x80 / 255.0f, 1e-5);
  for (const char* bad : {"#12345", "#gggggg", "nothing-like-this", ""}) {
    // Bad references are caught in two ways: valid() tells the caller, while resolve() still
    // returns a usable material, so drawing never has to handle a failure.
    EXPECT_FALSE(Materials::valid(bad)) << bad;
    Material b = Materials::resolve(bad);
    EXPECT_EQ(b.color, Color(1, 0, 1, 1)) << "unknown materials show magenta: " << bad;
  }
  Material mine;
  mine.name = "test_gold";
  mine.color = Color(1, 0.8f, 0.1f);
  Materials::define(mine);
  EXPECT_EQ(Materials::resolve("test_gold").color, mine.color);
}

// Extents are half sizes, so a box one unit wide has 0.5, and the centre is measured from the
// model's own origin.
struct BoundsCase {
  const char* mesh;
  Vec3 extents;
  Vec3 center;
};
class ModelBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ModelBounds, MatchTheDocumentedSizes) {
  const BoundsCase& c = GetParam();
  Bounds b = Models::bounds(c.mesh);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b.extents[i], c.extents[i], 0.02f) << c.mesh << " axis " << i;
    EXPECT_NEAR(b.center[i], c.center[i], 0.02f) << c.mesh << " axis " << i;
  }
}

// The centre tells where a model's origin sits. The capsule is centred, so it spans y -1 to 1; the
// building has its centre at 0.5 and half height 0.5, so it spans 0 to 1 and stands on the ground.
INSTANTIATE_TEST_SUITE_P(Cases, ModelBounds,
                         ::testing::Values(BoundsCase{"box", {0.5f, 0.5f, 0.5f}, {0, 0, 0}},
                                           BoundsCase{"capsule", {0.5f, 1, 0.5f}, {0, 0, 0}},
                                           BoundsCase{"plane", {5, 0, 5}, {0, 0, 0}},
                                           BoundsCase{"building", {0.5f, 0.5f, 0.5f}, {0, 0.5f, 0}},
                                           // A person 1.8 m tall standing on the origin.
                                           BoundsCase{"figure", {0.39f, 0.9f, 0.175f}, {0, 0.9f, 0.0225f}}));

TEST(Models, CompositeModelsHaveSlotsAndDefaults) {
  EXPECT_TRUE(Models::isShape("cone"));
  // Only single primitives count as shapes. A figure exists as a model but is put together from
  // parts.
  EXPECT_FALSE(Models::isShape("figure"));
  EXPECT_EQ(Models::slotCount("box"), 1);
  EXPECT_EQ(Models::slotCount("figure"), 4);
  EXPECT_EQ(Models::defaultMaterials("figure").size(), 4u);
  for (const char* m : {"figure", "car", "taxi", "bus", "van", "policecar", "tank", "helicopter", "tree",
                        "streetlight", "building"}) {
    EXPECT_TRUE(Models::exists(m)) << m;
    // A default that names no known material would be drawn in the magenta of unknown references,
    // so each one is checked here.
    for (const std::string& ref : Models::defaultMaterials(m)) EXPECT_TRUE(Materials::valid(ref)) << m << " " << ref;
  }
  // Read before the define call, because the test asks only that the counter rises, not for a
  // certain value.
  uint64_t v = Models::version();
  // The cylinder is two units tall around its own centre. Moved up by 1 and scaled by 1 in y it
  // spans 0 to 2, which gives the centre 1 and half height 1 expected below.
  Models::define("test_pillar", {ModelPart{"cylinder", {0, 1, 0}, {0, 0, 0}, {0.5f, 1, 0.5f}, 0}}, {"metal"});
  EXPECT_GT(Models::version(), v);
  Bounds b = Models::bounds("test_pillar");
  EXPECT_NEAR(b.center.y, 1, 1e-4);
  EXPECT_NEAR(b.extents.y, 1, 1e-4);
}

// Flat and smooth shading build their vertices differently, so both variants go through the same
// checks of winding and volume.
TEST(MeshBuilder, ShapesAreClosedAndWindOutward) {
  for (const char* shape : {"box", "sphere", "capsule", "cylinder", "cone"}) {
    for (bool smooth : {false, true}) {
      render::MeshData m = render::buildMesh(shape, smooth);
      ASSERT_GT(m.triangleCount(), 0u) << shape;
      // Every triangle's winding normal points away from the centre (the shapes are convex).
      double signedVolume = 0;
      for (size_t t = 0; t < m.triangleCount(); ++t) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
          // An index counts whole vertices, so it is multiplied by the floats per vertex to reach
          // the data; the position is the first three floats.
          const float* v = &m.vertices[m.indices[t * 3 + k] * render::kVertexFloats];
          p[k] = Vec3(v[0], v[1], v[2]);
        }
        // The cross product of two edges follows the order of the corners, so swapping two indices
        // would flip it.
        Vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
        Vec3 c = (p[0] + p[1] + p[2]) / 3.0f;
        // With the origin inside a convex shape, the vector to a triangle's centre points outward,
        // so a positive dot product means outward winding. The strict comparison also rejects
        // triangles without area, whose normal is zero.
        EXPECT_GT(glm::dot(n, c), 0) << shape << " triangle " << t;
        // Each triangle forms a tetrahedron with the origin, and its signed volume is a sixth of
        // this triple product. Over a closed mesh the sum is the enclosed volume; a missing face
        // would leave its share out.
        signedVolume += glm::dot(p[0], glm::cross(p[1], p[2])) / 6.0;
      }
      // Closed and outward: the signed volume is the shape's volume (low-poly, so up to a fifth under).
      double expected = std::string(shape) == "box" ? 1.0
                        : std::string(shape) == "sphere"   ? 4.0 / 3.0 * M_PI * 0.125
                        : std::string(shape) == "capsule"  ? M_PI * 0.25 + 4.0 / 3.0 * M_PI * 0.125
                        : std::string(shape) == "cylinder" ? M_PI * 0.25 * 2
                                                           : M_PI * 0.25 / 3;
      // For the sphere the exact volume is about 0.524, so results from about 0.42 to 0.63 pass.
      EXPECT_NEAR(signedVolume, expected, expected * 0.2) << shape;
    }
  }
}

TEST(MeshBuilder, FlatFacesGetOneNormalAndModelsKeepTheirSlots) {
  render::MeshData box = render::buildMesh("box", false);
  // A cube has eight corners, but each is repeated for the three faces that meet there, since
  // every face needs its own normal: 6 x 4 = 24.
  EXPECT_EQ(box.vertexCount(), 24u) << "six faces of four shared corners";
  EXPECT_EQ(box.triangleCount(), 12u);
  render::MeshData fig = render::buildMesh("figure", false);
  std::set<int> slots;
  // Float 6 of a vertex holds its material slot, so the set gathers the slots that the mesh really
  // uses.
  for (size_t i = 0; i < fig.vertexCount(); ++i) slots.insert(static_cast<int>(fig.vertices[i * render::kVertexFloats + 6]));
  EXPECT_EQ(slots, (std::set<int>{0, 1, 2, 3}));
  // An unknown mesh still draws something (a box) rather than nothing.
  EXPECT_EQ(render::buildMesh("no-such-mesh", false).triangleCount(), 12u);
}

TEST(MeshRenderer, WorldBoundsFollowTheTransform) {
  World w;
  GameObject* o = w.createObject("Tower");
  auto* r = o->addComponent<MeshRenderer>();
  // The building is one unit high with its base at the origin, so a y scale of 60 spans 0 to 60:
  // centre 30, half height 30.
  r->mesh = "building";
  o->transform().setPosition({10, 0, 5});
  o->transform().setLocalScale({20, 60, 10});
  Bounds b = r->worldBounds();
  EXPECT_NEAR(b.center.x, 10, 1e-4);
  EXPECT_NEAR(b.center.y, 30, 1e-4);
  EXPECT_NEAR(b.extents.y, 30, 1e-4);
  o->transform().setEulerAngles({0, 90, 0});  // width and depth swap
  b = r->worldBounds();
  // The half sizes were 20 x 0.5 = 10 in x and 10 x 0.5 = 5 in z. The box is aligned to the world
  // axes, so the quarter turn exchanges them.
  EXPECT_NEAR(b.extents.x, 5, 1e-3);
  EXPECT_NEAR(b.extents.z, 10, 1e-3);
  // Writing slot 2 makes the list just long enough to hold it, three entries. Reading slot 7,
  // beyond the end, is allowed and does not grow it.
  r->setMaterial(2, "roof");
  EXPECT_EQ(r->materials.size(), 3u);
  EXPECT_EQ(r->material(2), "roof");
  EXPECT_EQ(r->material(1), "");
  EXPECT_EQ(r->material(7), "");
}

TEST(Camera, TheMostRecentlyActivatedCameraDraws) {
  World w;
  EXPECT_EQ(Camera::main(w), nullptr);
  GameObject* mainCam = w.createObject("Main");
  Camera* a = mainCam->addComponent<Camera>();
  GameObject* failCam = w.createObject("Fail");
  Camera* b = failCam->addComponent<Camera>();
  EXPECT_EQ(Camera::main(w), b) << "the newest switched-on camera";
  // Switching to a camera this way leaves the other one on; only the order of activation changes.
  a->setActive();
  EXPECT_EQ(Camera::main(w), a);
  failCam->setActive(false);
  failCam->setActive(true);  // shown again: it takes over, as the fail camera does
  EXPECT_EQ(Camera::main(w), b);
  failCam->setActive(false);
  // Hiding the newest camera falls back to the one activated before it, which was never switched
  // off.
  EXPECT_EQ(Camera::main(w), a);
  a->setEnabled(false);
  // One camera's object is hidden and the other's component is disabled. Either is enough to rule
  // a camera out, so callers must be ready for null.
  EXPECT_EQ(Camera::main(w), nullptr);
}

TEST(Camera, ProjectsAndCastsRaysThroughTheScreen) {
  World w;
  GameObject* o = w.createObject("Cam");
  Camera* c = o->addComponent<Camera>();
  o->transform().setPosition({0, 2, -10});
  Vec2 screen(1280, 720);
  // The camera stands at z = -10 at the same height and looks along +Z, so this point is 10 units
  // straight ahead: it lands in the middle of the 1280 x 720 screen, and z carries the depth in
  // world units.
  Vec3 s = c->worldToScreenPoint({0, 2, 0}, screen);
  EXPECT_NEAR(s.x, 640, 0.01);
  EXPECT_NEAR(s.y, 360, 0.01);
  EXPECT_NEAR(s.z, 10, 1e-4);
  Vec3 right = c->worldToScreenPoint({1, 2, 0}, screen);
  EXPECT_GT(right.x, 640) << "+X is right on screen";
  Vec3 up = c->worldToScreenPoint({0, 3, 0}, screen);
  EXPECT_LT(up.y, 360) << "+Y is up (window y grows downward)";
  // The sign of z is what tells a point behind the camera from one in front.
  EXPECT_LT(c->worldToScreenPoint({0, 2, -20}, screen).z, 0) << "behind the camera";
  Vec3 origin, dir;
  c->screenPointToRay({640, 360}, screen, origin, dir);
  EXPECT_NEAR(dir.z, 1, 1e-4);
  c->screenPointToRay(Vec2(right.x, right.y), screen, origin, dir);
  // Solves origin.z + t * dir.z = 0 for the plane z = 0, where the projected point lay. Getting
  // (1, 2, 0) back proves that the ray and the projection are inverses.
  Vec3 hit = origin + dir * ((0 - origin.z) / dir.z);
  EXPECT_NEAR(hit.x, 1, 1e-3);
  EXPECT_NEAR(hit.y, 2, 1e-3);
}

TEST(LineRenderer, PointsInWorldOrLocalSpace) {
  World w;
  GameObject* o = w.createObject("Rope");
  auto* l = o->addComponent<LineRenderer>();
  o->transform().setPosition({1, 0, 0});
  l->setPosition(1, {0, 5, 0});
  // In world space the object's own position of (1, 0, 0) has no effect on the point.
  EXPECT_EQ(l->worldPosition(1), Vec3(0, 5, 0));
  l->useWorldSpace = false;
  // The stored point is unchanged but now counts as local, so the object's position is added: 0 +
  // 1 = 1 in x.
  EXPECT_EQ(l->worldPosition(1), Vec3(1, 5, 0));
  // Setting an index past the end extends the line, so index 3 makes four points. Reading past the
  // end returns zero and adds none.
  l->setPosition(3, {2, 2, 2});
  EXPECT_EQ(l->positionCount(), 4);
  EXPECT_EQ(l->getPosition(9), Vec3(0));
}

TEST(ParticleSystem, EmitsAgesAndStops) {
  World w;
  GameObject* o = w.createObject("Fx");
  auto* p = o->addComponent<ParticleSystem>();
  p->preset = ParticlePreset::Custom;
  p->rate = 50;
  p->lifetime = 0.5f;
  // Without spread or gravity the particles keep flying along the up axis, which the velocity
  // check below relies on.
  p->spread = 0;
  p->speed = 2;
  p->gravity = 0;
  p->burst = 10;
  p->play();
  EXPECT_TRUE(p->isPlaying());
  w.advance(0.2f);
  // The burst plus about 50 per second, none dead yet (life 0.35 to 0.65 s).
  EXPECT_NEAR(p->particleCount(), 10 + 10, 3);
  for (const auto& q : p->particles()) EXPECT_GT(q.velocity.y, 1.0f) << "straight up the object's up axis";
  w.advance(2.0f);
  // Emission balances deaths at 50 per second x 0.5 s = 25 particles; the wide tolerance allows
  // for random lifetimes.
  EXPECT_NEAR(p->particleCount(), 25, 10) << "steady state: rate x life";
  // Stopping ends the emission only. Particles already in the air live on, so isAlive() stays true
  // until the last one is gone; the longest life of 0.65 s fits in the next second.
  p->stop();
  EXPECT_FALSE(p->isPlaying());
  EXPECT_TRUE(p->isAlive());
  w.advance(1.0f);
  EXPECT_EQ(p->particleCount(), 0);
  EXPECT_FALSE(p->isAlive());

  // A one-shot explosion ends by itself; hiding an effect clears it.
  p->preset = ParticlePreset::Explosion;
  p->looping = false;
  p->duration = 0.1f;
  p->play();
  w.advance(0.05f);
  EXPECT_GT(p->particleCount(), 30);
  w.advance(0.2f);
  // By now 0.25 s have passed, more than the duration of 0.1 s, and without looping the system
  // stops itself.
  EXPECT_FALSE(p->isPlaying());
  o->setActive(false);
  EXPECT_EQ(p->particleCount(), 0);
}

TEST(Icons, EveryDocumentedIconIsDrawn) {
  render::IconAtlas a = render::buildIconAtlas(32);
  for (const char* name : {"circle", "ring", "disc", "star", "heart", "coin", "arrow", "crosshair", "pause", "play",
                           "rope", "jump", "fist", "fire", "bolt", "wind", "car", "heli", "tank", "exit", "lock",
                           "gear", "check", "cross", "home", "restart", "skip", "gun", "missile"}) {
    ASSERT_TRUE(a.uv.count(name)) << name;
    float sum = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) sum += a.coverage(name, (x + 0.5f) / 16, (y + 0.5f) / 16);
    // The 16 x 16 samples are taken at cell centres, so the sum can reach 256. Between 5 % and 95
    // % of that, about 13 to 243, means that the icon has a visible form.
    EXPECT_GT(sum, 256 * 0.05f) << name << " is nearly empty";
    EXPECT_LT(sum, 256 * 0.95f) << name << " is nearly solid";
  }
  EXPECT_GT(a.coverage("circle", 0.5f, 0.5f), 0.99f);
  EXPECT_LT(a.coverage("circle", 0.02f, 0.02f), 0.01f);
  EXPECT_LT(a.coverage("ring", 0.5f, 0.5f), 0.01f) << "a ring is hollow";
}

TEST(Font, MeasuresWrapsAndDecodes) {
  render::Font f;
  std::string error;
  ASSERT_TRUE(f.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error))
      << error;
  float w1 = f.width("Level Complete", 20, false);
  // Width grows in proportion to the font size; half a pixel is left for rounding.
  EXPECT_NEAR(f.width("Level Complete", 40, false), w1 * 2, 0.5f);
  EXPECT_GT(f.width("Level Complete", 20, true), w1) << "bold is wider";
  auto lines = f.wrap("Stop Three Orc Monsters on Shanti Building Roof", 20, false, 200);
  EXPECT_GT(lines.size(), 1u);
  for (auto& l : lines) EXPECT_LE(f.width(l, 20, false), 200.5f) << l;
  // A newline breaks the line by itself, without any help from the width limit.
  EXPECT_EQ(f.wrap("a\nb", 20, false, 0).size(), 2u);
  // The decoder returns code points, not bytes: the first character takes two bytes in UTF-8 and
  // the second three, yet each gives one entry.
  EXPECT_EQ(render::Font::decodeUtf8("é€"), (std::vector<uint32_t>{0xe9, 0x20ac}));
  // The byte 0xff can never occur in valid UTF-8. It turns into a question mark rather than being
  // dropped or ending the decoding.
  EXPECT_EQ(render::Font::decodeUtf8(std::string("\xff", 1)), (std::vector<uint32_t>{'?'}));
  std::vector<render::Font::Quad> q;
  f.quads("Hi !", 30, false, 0, 0, q);
  EXPECT_EQ(q.size(), 3u) << "spaces have no quad";
  render::Font missing;
  EXPECT_FALSE(missing.load("/nonexistent.ttf", "/nonexistent.ttf", error));
  EXPECT_NE(error.find("/nonexistent.ttf"), std::string::npos);
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// Road vehicles are drawn far away in numbers: each has a version for the distance that is the same
// vehicle (slots, colours, size) with at most two thirds of the triangles.
TEST(Models, RoadVehiclesHaveASimplerFarVersionOfTheSameSize) {
  for (const char* m : {"car", "taxi", "policecar", "van", "bus"}) {
    SCOPED_TRACE(m);
    const Models::Lod* lod = Models::lod(m);
    ASSERT_NE(lod, nullptr);
    ASSERT_TRUE(Models::exists(lod->farModel));
    EXPECT_GE(lod->distance, 40.0f);
    EXPECT_EQ(Models::slotCount(lod->farModel), Models::slotCount(m));
    EXPECT_EQ(Models::defaultMaterials(lod->farModel), Models::defaultMaterials(m));
    const Bounds nearB = Models::bounds(m), farB = Models::bounds(lod->farModel);
    // Centre and size differences are added up, so neither a shift nor a change of size can hide
    // when the far model replaces the near one.
    EXPECT_LT(math::distance(nearB.center, farB.center) + math::distance(nearB.extents, farB.extents), 0.01f);
    const render::MeshData nearMesh = render::buildMesh(m, false), farMesh = render::buildMesh(lod->farModel, false);
    // The product is formed before the integer division: 100 near triangles give 200 / 3 = 66, so
    // the far mesh may have at most 65.
    EXPECT_LT(farMesh.triangleCount(), nearMesh.triangleCount() * 2 / 3);
    // Every slot of the near version still has faces far away (the tyres too).
    for (int slot = 0; slot < Models::slotCount(m); ++slot) {
      // Steps through the data one vertex at a time and rounds the slot stored as a float before
      // comparing it.
      auto has = [slot](const render::MeshData& d) {
        for (size_t v = 0; v < d.vertices.size(); v += render::kVertexFloats)
          if (static_cast<int>(d.vertices[v + 6] + 0.5f) == slot) return true;
        return false;
      };
      // Compares both answers instead of demanding true, so a slot without faces near by must have
      // none far away either.
      EXPECT_EQ(has(farMesh), has(nearMesh)) << "slot " << slot;
    }
  }
}

TEST(Models, FiguresHaveASimplerFarVersion) {
  const Models::Lod* lod = Models::lod("figure");
  ASSERT_NE(lod, nullptr);
  EXPECT_TRUE(Models::exists(lod->farModel));
  EXPECT_EQ(Models::slotCount(lod->farModel), 3) << "the far figure has no hair slot but the same first three";
  EXPECT_LT(render::buildMesh(lod->farModel, false).triangleCount(), render::buildMesh("figure", false).triangleCount() / 2);
  Bounds nearB = Models::bounds("figure"), farB = Models::bounds(lod->farModel);
  EXPECT_NEAR(nearB.extents.y, farB.extents.y, 0.05f) << "the same height";
  EXPECT_EQ(Models::lod("box"), nullptr);
  // The entry is keyed by name alone; no model of this name is defined in the test. The second
  // call removes it again, and the lookup then gives null, as for a model that has no far version.
  Models::setLod("test_pillar_lod", "box", 10);
  ASSERT_NE(Models::lod("test_pillar_lod"), nullptr);
  Models::setLod("test_pillar_lod", "", 0);
  EXPECT_EQ(Models::lod("test_pillar_lod"), nullptr);
}

}  // namespace
}  // namespace sky
