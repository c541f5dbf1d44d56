/*
 * Tests how JSON scene and template files become live objects in a World, and how bad files are
 * reported. Two probe components and a ring builder are registered during static initialization,
 * so the JSON can name them. The fixture gives each test emptied registries, a cleared log and a
 * data root. A test then parses or loads data, builds or spawns from it, and checks the objects,
 * or checks the file, path and reason of the errors. Tests that need their own files write them to
 * a temporary folder and point the data root there before loading.
 */
#include "platform/scene.h"
#include "platform/scene/data/field_json.h"
#include "platform/scene/data/scene_data.h"
#include "support/app_state.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace sky;
using namespace sky::scenedata;
namespace fs = std::filesystem;

namespace {

// A component for references and UI actions to point at. Its three operations cover an int
// argument, no argument and a string argument, and each leaves a mark that a test can read
// afterwards.
class FixtureTarget : public Behaviour {
  SKY_TYPE(FixtureTarget, Behaviour)
  int hits = 0;
  int pings = 0;
  std::string lastCall;
  void Hit(int n) { hits += n; }
  void Ping() { ++pings; }
  void Call(std::string s) { lastCall = std::move(s); }
};
// The strings are the names the JSON uses. Only hits is registered as a field, so data can set it
// directly, while pings and lastCall change through the bound operations. The parameter type of
// the bound method decides which "arg" is accepted: Hit takes an int, so "lots" is rejected.
void FixtureTarget::reflect(Reflector<FixtureTarget>& r) {
  r.field("hits", &FixtureTarget::hits);
  r.bind("Hit", &FixtureTarget::Hit);
  r.bind("Ping", &FixtureTarget::Ping);
  r.bind("Call", &FixtureTarget::Call);
}
// Makes the type known by name, so that "type": "FixtureTarget" in a file finds it. An
// unregistered name is reported as an unknown component type.
SKY_REGISTER(FixtureTarget)

// One field of every kind the loader knows.
class KindsProbe : public Behaviour {
  SKY_TYPE(KindsProbe, Behaviour)
  enum class Mode { Slow, Fast };
  // The defaults of flag, count, speed, label and mode differ from what the Fixture scene test
  // expects, so a field the loader skipped fails there instead of passing by luck.
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec2 size{0};
  Vec3 offset{0};
  Vec4 bounds{0};
  Color tint;
  Color shade;
  Quat turn{1, 0, 0, 0};
  Quat exact{1, 0, 0, 0};
  Mode mode = Mode::Slow;
  Ref<GameObject> other;
  Ref<FixtureTarget> target;
  TemplateRef spawn;
  UIAction action;
  std::vector<int> numbers;
  std::vector<Ref<GameObject>> objects;
  std::vector<UIAction> actions;
  std::vector<std::vector<float>> grid;
  // Stays null in the Fixture scene, which covers a reference without a target both when loading
  // and when reading back.
  Ref<GameObject> nobody;

  // What awake saw: fields are set before it runs.
  int countAtAwake = -1;
  bool otherAtAwake = false;
  // Copies what is set at this moment, because later checks could not tell fields set before awake
  // from fields set after it. countAtAwake starts at -1, so an awake that never ran differs from
  // one that saw a count of 0.
  void awake() override {
    countAtAwake = count;
    otherAtAwake = static_cast<bool>(other);
  }
};
// A new member needs a line here as well as its declaration, since a name that is not registered
// is rejected as an unknown field.
void KindsProbe::reflect(Reflector<KindsProbe>& r) {
  r.field("flag", &KindsProbe::flag);
  r.field("count", &KindsProbe::count);
  r.field("speed", &KindsProbe::speed);
  r.field("label", &KindsProbe::label);
  r.field("size", &KindsProbe::size);
  r.field("offset", &KindsProbe::offset);
  r.field("bounds", &KindsProbe::bounds);
  r.field("tint", &KindsProbe::tint);
  r.field("shade", &KindsProbe::shade);
  r.field("turn", &KindsProbe::turn);
  r.field("exact", &KindsProbe::exact);
  // An enum needs its names spelled out, as C++ cannot supply them. The order of this table shows
  // in the error text "(one of: Slow, Fast)", which an error case below expects.
  r.enumField("mode", &KindsProbe::mode, {{"Slow", Mode::Slow}, {"Fast", Mode::Fast}});
  r.field("other", &KindsProbe::other);
  r.field("target", &KindsProbe::target);
  r.field("spawn", &KindsProbe::spawn);
  r.field("action", &KindsProbe::action);
  r.field("numbers", &KindsProbe::numbers);
  r.field("objects", &KindsProbe::objects);
  r.field("actions", &KindsProbe::actions);
  r.field("grid", &KindsProbe::grid);
  r.field("nobody", &KindsProbe::nobody);
}
SKY_REGISTER(KindsProbe)

// A builder that puts `count` posts on a circle under a "Ring" object.
const bool g_ringRegistered = [] {
  // The lambda runs while the program's globals are initialized, before any test body; the bool
  // exists to give it something to initialize. The registration happens once, so the builder has
  // to survive the registry clearing in SetUp.
  SceneBuilder b;
  // The reported path is relative to the parameters: "/count" comes out as
  // "/builders/0/params/count" for the first builder of a scene.
  b.check = [](const Json& p, const DataErrors& errors) {
    auto c = p.find("count");
    // The order of the tests matters: the iterator must be valid before it is read, and the value
    // must be an integer before get<int>() converts it.
    if (c == p.end() || !c->is_number_integer() || c->get<int>() < 0)
      errors.add("/count", "expected a count of posts from 0 up");
  };
  // Reads count without testing it again, so it relies on check having passed first. radius is
  // optional and falls back to 1.
  b.build = [](World& w, const Json& p, const DataErrors&) {
    GameObject* ring = w.createObject("Ring");
    // The scene's own objects already exist when a builder runs.
    ring->setTag(w.find("Root") ? "AfterScene" : "BeforeScene");
    int n = p.at("count").get<int>();
    float radius = p.value("radius", 1.0f);
    // Spreads the posts evenly, starting on +X. With n = 3 and radius 2 the angles are 0, 120 and
    // 240 degrees, so Post0 is at (2, 0, 0) and Post1 near (-1, 0, 1.73). A count of 0 skips the
    // loop, so the division by n never sees zero.
    for (int i = 0; i < n; ++i) {
      GameObject* post = w.createObject("Post" + std::to_string(i), &ring->transform());
      float a = 2 * math::kPi * static_cast<float>(i) / static_cast<float>(n);
      post->transform().setLocalPosition({radius * std::cos(a), 0, radius * std::sin(a)});
    }
  };
  SceneBuilders::add("FixtureRing", b);
  return true;
}();

// SKY_TEST_DATA_DIR is a string literal supplied by the build. The folder below it holds the
// Fixture scene and the FixtureThing template that the tests name.
const std::string kRoot = std::string(SKY_TEST_DATA_DIR) + "/scenedata";

// The tolerance absorbs float rounding from sines, cosines and combined transforms. The checks are
// non-fatal, so one failure shows each axis that is off.
void expectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class SceneDataTest : public ::testing::Test {
 protected:
  // Scenes and templates registered by an earlier test, such as "Coded", must not answer to a name
  // here, so both registries are emptied. Clearing the log makes Log::contains match only messages
  // of the current test.
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    SceneManager::clearRegistry();
    Templates::clearRegistry();
    installProviders();
    Application::setDataRoot(kRoot);
  }
  // Declared before world, so it is destroyed after it: the application state is still the test's
  // own while the world is torn down.
  test::KeepAppState keep_;  // the data folder, which the tests point at their own
  World world;
};

// Loading and building are separate steps: loadScene reads and checks the file and collects
// errors, and buildScene creates the objects. The scene must be tested before it is dereferenced,
// hence the fatal assert that prints the errors.
TEST_F(SceneDataTest, FixtureSceneSetsEveryFieldKind) {
  std::vector<DataError> errors;
  auto scene = loadScene(kRoot, "Fixture", errors);
  ASSERT_TRUE(scene) << joinErrors(errors);
  buildScene(world, *scene);

  GameObject* root = world.find("Root");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->tag(), "Player");
  EXPECT_EQ(root->layer(), 8);
  expectNear(root->transform().localPosition(), {1, 2, 3});
  expectNear(root->transform().localScale(), {2, 2, 2});
  expectNear(root->transform().forward(), {1, 0, 0});  // yaw 90 turns forward onto +X
  // Compared with whatever number the name "UI" maps to, so the test does not depend on the layer
  // table.
  EXPECT_EQ(world.find("Other")->layer(), Layers::fromName("UI"));

  auto* p = root->getComponent<KindsProbe>();
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, 42);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->label, "hello");
  EXPECT_EQ(p->size, Vec2(1, 2));
  EXPECT_EQ(p->offset, Vec3(1, 2, 3));
  EXPECT_EQ(p->bounds, Vec4(1, 2, 3, 4));
  EXPECT_NEAR(p->tint.r, 1.0f, 1e-6f);
  // These channels are 8-bit values divided by 255, so 128 gives about 0.502 and not 0.5. The
  // tolerance is tight enough to tell the two apart.
  EXPECT_NEAR(p->tint.g, 128 / 255.0f, 1e-6f);
  EXPECT_NEAR(p->tint.a, 64 / 255.0f, 1e-6f);
  // 0.5, 0.25 and 0.125 are exact in binary floating point, so plain equality works here, unlike
  // for tint.
  EXPECT_EQ(p->shade, Color(0.5f, 0.25f, 0.125f, 1));
  // Rotations are compared by the angle between them, since the components may carry rounding from
  // the conversion of angles.
  EXPECT_LT(math::angle(p->turn, math::euler(0, 90, 0)), 0.01f);
  EXPECT_LT(math::angle(p->exact, math::identity()), 0.01f);
  EXPECT_EQ(p->mode, KindsProbe::Mode::Fast);
  // Child is inactive in this scene, so the lookup passes true to find it all the same.
  EXPECT_EQ(p->other.get(), world.find("Root/Child", true));
  // A component reference is written as an object's path, and the loader picks the component of
  // the field's type from that object.
  EXPECT_EQ(p->target.get(), world.find("Other")->getComponent<FixtureTarget>());
  EXPECT_EQ(p->spawn.name, "FixtureThing");
  EXPECT_EQ(p->action.target.get(), world.find("Other"));
  EXPECT_EQ(p->action.op, "Hit");
  // std::get throws if the argument is held as another type, so this checks that it was stored as
  // an int as well as its value.
  EXPECT_EQ(std::get<int>(p->action.arg), 3);
  EXPECT_EQ(p->numbers, (std::vector<int>{3, 1, 2}));
  ASSERT_EQ(p->objects.size(), 3u);
  EXPECT_EQ(p->objects[0].get(), root);
  // A null in the list keeps its slot as an empty reference, so the entries after it do not move
  // up.
  EXPECT_EQ(p->objects[1], nullptr);
  EXPECT_EQ(p->objects[2].get(), world.find("Root/Thing/Hand"));
  ASSERT_EQ(p->actions.size(), 2u);
  EXPECT_EQ(std::get<std::string>(p->actions[1].arg), "go");
  EXPECT_EQ(p->grid, (std::vector<std::vector<float>>{{1, 2}, {}, {3.5f}}));
  EXPECT_EQ(p->nobody, nullptr);

  // Inactive and disabled as the file says; awake ran after the fields were set.
  EXPECT_FALSE(world.find("Root/Child", true)->activeSelf());
  EXPECT_FALSE(world.find("Other")->getComponent<FixtureTarget>()->enabled());
  EXPECT_EQ(p->countAtAwake, 42);
  EXPECT_TRUE(p->otherAtAwake);

  // UI bindings run against the built objects.
  EXPECT_TRUE(p->action.run());
  // The target component is disabled, as checked above, yet the operation still reaches it. Hit
  // adds 3 to a count of 0.
  EXPECT_EQ(world.find("Other")->getComponent<FixtureTarget>()->hits, 3);
}

// The scene names its copy "Thing", while the template writes its inner paths with its own name,
// "FixtureThing". Such paths have to lead into the copy whatever it is called.
TEST_F(SceneDataTest, TemplateCopyInASceneKeepsItsInnerReferencesAndOverrides) {
  std::vector<DataError> errors;
  auto scene = loadScene(kRoot, "Fixture", errors);
  ASSERT_TRUE(scene) << joinErrors(errors);
  buildScene(world, *scene);
  GameObject* thing = world.find("Root/Thing");
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->tag(), "Enemy");  // overridden
  EXPECT_EQ(thing->layer(), 3);      // from the template
  expectNear(thing->transform().localPosition(), {5, 0, 0});
  EXPECT_TRUE(world.find("Root/Thing/Extra"));  // added by the scene
  auto* p = thing->getComponent<KindsProbe>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->count, 7);
  EXPECT_EQ(p->other.get(), world.find("Root/Thing/Hand"));  // "FixtureThing/Hand" inside the copy
  EXPECT_EQ(p->target.get(), world.find("Root/Thing/Hand")->getComponent<FixtureTarget>());
  ASSERT_EQ(p->objects.size(), 1u);
  // The template's root can refer to itself, and in the copy that means the copy's root.
  EXPECT_EQ(p->objects[0].get(), thing);
  EXPECT_EQ(p->mode, KindsProbe::Mode::Slow);
  EXPECT_LT(math::angle(p->exact, math::euler(0, 90, 0)), 0.01f);
}

TEST_F(SceneDataTest, OverridesSetFieldsOfTheCopysOwnComponentsAndItsChildren) {
  std::vector<DataError> errors;
  // Override keys are paths inside the copy, with "" for its root, then the component type, then
  // the fields. References in the values are read from the scene instead, so they can reach
  // "Outside" and must use the copy's scene name, as in "Copy/Hand".
  auto scene = parseScene(kRoot, "overrides.json", R"({"objects": [
      {"name": "Outside", "components": [{"type": "FixtureTarget"}]},
      {"template": "FixtureThing", "name": "Copy", "overrides": {
         "": {"KindsProbe": {"count": 9, "mode": "Fast", "other": "Outside", "target": "Copy/Hand"}},
         "Hand": {"FixtureTarget": {"hits": 4}}}},
      {"template": "FixtureThing", "name": "Plain"}]})",
                          errors);
  ASSERT_TRUE(scene) << joinErrors(errors);
  buildScene(world, *scene);
  auto* copy = world.find("Copy")->getComponent<KindsProbe>();
  EXPECT_EQ(copy->count, 9);
  EXPECT_EQ(copy->countAtAwake, 9);  // in place before awake, like any field
  EXPECT_EQ(copy->mode, KindsProbe::Mode::Fast);
  EXPECT_EQ(copy->speed, -1);        // not overridden: the template's value
  EXPECT_EQ(copy->label, "thing");
  EXPECT_EQ(copy->other.get(), world.find("Outside"));
  EXPECT_EQ(copy->target.get(), world.find("Copy/Hand")->getComponent<FixtureTarget>());
  EXPECT_EQ(world.find("Copy/Hand")->getComponent<FixtureTarget>()->hits, 4);
  ASSERT_EQ(world.find("Copy")->getComponents<KindsProbe>().size(), 1u);  // set, not added
  // Another copy keeps the template's values.
  auto* plain = world.find("Plain")->getComponent<KindsProbe>();
  // Guards against overrides being written into shared template data: Plain is made after Copy and
  // must still get 7, not 9.
  EXPECT_EQ(plain->count, 7);
  EXPECT_EQ(plain->other.get(), world.find("Plain/Hand"));
  EXPECT_EQ(world.find("Plain/Hand")->getComponent<FixtureTarget>()->hits, 0);
}

TEST_F(SceneDataTest, ACopyOfAnObjectHasItsComponentsFieldsAndChildren) {
  ASSERT_TRUE(world.loadSceneNow("Fixture"));
  GameObject* original = world.find("Root/Thing");
  ASSERT_TRUE(original);
  // Changes the live object after loading, so the copy can match only if it is taken from the
  // object's present state and not from its template.
  original->transform().find("Hand")->gameObject().setActive(false);
  GameObject* copy = Templates::spawnCopy(*original, {1, 2, 3}, math::identity());
  ASSERT_TRUE(copy);
  // The original sits under Root but the copy has no parent, so the position passed in is its
  // world position.
  EXPECT_EQ(copy->transform().parent(), nullptr);
  EXPECT_EQ(copy->name(), "Thing");
  EXPECT_EQ(copy->tag(), "Enemy");
  EXPECT_EQ(copy->layer(), 3);
  expectNear(copy->transform().position(), {1, 2, 3});
  Transform* hand = copy->transform().find("Hand");
  ASSERT_TRUE(hand);
  EXPECT_FALSE(hand->gameObject().activeSelf());
  auto* p = copy->getComponent<KindsProbe>();
  auto* o = original->getComponent<KindsProbe>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->count, o->count);
  EXPECT_EQ(p->label, o->label);
  // The copied fields are in place before awake runs on the copy, the same order as for loaded
  // objects.
  EXPECT_EQ(p->countAtAwake, o->count);
  // References inside the original point into the copy; others stay where they were.
  EXPECT_EQ(p->other.get(), &hand->gameObject());
  EXPECT_EQ(p->target.get(), hand->gameObject().getComponent<FixtureTarget>());
  ASSERT_EQ(p->objects.size(), 1u);
  EXPECT_EQ(p->objects[0].get(), copy);
  // Compares the two rotations in their JSON form, so they must match as written data and not just
  // be close in angle.
  EXPECT_EQ(fieldsToJson(*p)["exact"], fieldsToJson(*o)["exact"]);
}

TEST_F(SceneDataTest, BuildersRunAfterTheSceneObjectsWithTheirParameters) {
  ASSERT_TRUE(world.loadSceneNow("Fixture"));
  GameObject* ring = world.find("Ring");
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->tag(), "AfterScene");
  EXPECT_EQ(ring->transform().childCount(), 3u);
  // The first post has angle 0, so it lies at the full radius on +X. The expected 2 also shows
  // that radius came from the scene file, as the default is 1.
  expectNear(world.find("Ring/Post0")->transform().position(), {2, 0, 0});
}

// Spawns two copies of one template to show that neither refers to objects of the other. With
// shared references, running a's action could raise the counter on b's Hand.
TEST_F(SceneDataTest, SpawnedTemplateIsAFreshCopyWithItsOwnReferences) {
  GameObject* a = Templates::spawn("FixtureThing", {10, 0, 0}, math::identity());
  GameObject* b = Templates::spawn("FixtureThing", {20, 0, 0}, math::identity());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name(), "FixtureThing");
  expectNear(a->transform().position(), {10, 0, 0});
  auto* pa = a->getComponent<KindsProbe>();
  auto* pb = b->getComponent<KindsProbe>();
  EXPECT_EQ(pa->other.get(), &a->transform().find("Hand")->gameObject());
  EXPECT_EQ(pb->other.get(), &b->transform().find("Hand")->gameObject());
  EXPECT_EQ(pa->countAtAwake, 7);
  EXPECT_TRUE(pa->action.run());
  EXPECT_EQ(a->transform().find("Hand")->gameObject().getComponent<FixtureTarget>()->pings, 1);
  EXPECT_EQ(b->transform().find("Hand")->gameObject().getComponent<FixtureTarget>()->pings, 0);
}

// The inverse of loading: live references turn back into paths, enums into names and templates
// into their names. A change to how a kind is read needs the matching change to how it is written.
TEST_F(SceneDataTest, FieldsReadBackAsTheDataThatSetThem) {
  ASSERT_TRUE(world.loadSceneNow("Fixture"));
  Json f = fieldsToJson(*world.find("Root")->getComponent<KindsProbe>());
  EXPECT_EQ(f["count"], 42);
  EXPECT_EQ(f["speed"], 2.5);
  EXPECT_EQ(f["mode"], "Fast");
  EXPECT_EQ(f["other"], "Root/Child");
  EXPECT_EQ(f["target"], "Other");  // a component by its object's path
  EXPECT_EQ(f["spawn"], "FixtureThing");
  // The empty slot is written back as null, so the list keeps its length and order.
  EXPECT_EQ(f["objects"], Json::parse(R"(["Root", null, "Root/Thing/Hand"])"));
  EXPECT_EQ(f["action"], Json::parse(R"({"target": "Other", "op": "Hit", "arg": 3})"));
  EXPECT_EQ(f["shade"], Json::parse("[0.5, 0.25, 0.125, 1.0]"));
  EXPECT_EQ(f["grid"], Json::parse("[[1.0, 2.0], [], [3.5]]"));
  EXPECT_TRUE(f["nobody"].is_null());
}

// ---- Errors ------------------------------------------------------------------------------------------

struct ErrorCase {
  // A label for failure messages; it takes no part in the checks.
  const char* what;
  const char* text;    // a scene file
  // Keys and list indexes from the top of the file, joined by slashes. It is empty when the
  // document as a whole is wrong.
  const char* path;    // JSON path of the error
  const char* reason;  // part of the reason
};

// Each text must hold exactly one problem, because the test demands a single error. The texts are
// parsed against kRoot, so FixtureThing has to exist there and "Missing" must not. An override on
// the copy's root has the key "", which leaves an empty step in the path:
// "/objects/0/overrides//KindsProbe/spede".
const ErrorCase kErrorCases[] = {
    {"unknown type", R"({"objects": [{"components": [{"type": "Nope"}]}]})", "/objects/0/components/0/type",
     "unknown component type 'Nope'"},
    {"unknown field", R"({"objects": [{"components": [{"type": "KindsProbe", "fields": {"spede": 1}}]}]})",
     "/objects/0/components/0/fields/spede", "unknown field 'spede' of KindsProbe"},
    {"unknown enum value", R"({"objects": [{"components": [{"type": "KindsProbe", "fields": {"mode": "Warp"}}]}]})",
     "/objects/0/components/0/fields/mode", "unknown enum value 'Warp' (one of: Slow, Fast)"},
    {"unknown operation",
     R"({"objects": [{"name": "A", "components": [{"type": "FixtureTarget"}, {"type": "KindsProbe",
         "fields": {"action": {"target": "A", "op": "Explode"}}}]}]})",
     "/objects/0/components/1/fields/action/op", "unknown operation 'Explode'"},
    {"operation argument of the wrong kind",
     R"({"objects": [{"name": "A", "components": [{"type": "FixtureTarget"}, {"type": "KindsProbe",
         "fields": {"actions": [{"target": "A", "op": "Hit", "arg": "lots"}]}}]}]})",
     "/objects/0/components/1/fields/actions/0/arg", "FixtureTarget.Hit takes"},
    {"unknown template copied", R"({"objects": [{"template": "Missing"}]})", "/objects/0/template",
     "unknown template 'Missing'"},
    {"unknown template in a field",
     R"({"objects": [{"components": [{"type": "KindsProbe", "fields": {"spawn": "Missing"}}]}]})",
     "/objects/0/components/0/fields/spawn", "unknown template 'Missing'"},
    {"object reference to nothing",
     R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": [{"type": "KindsProbe",
         "fields": {"other": "A/C"}}]}]})",
     "/objects/0/components/0/fields/other", "'A/C' resolves to nothing"},
    {"reference to nothing inside a list",
     R"({"objects": [{"name": "A", "components": [{"type": "KindsProbe", "fields": {"objects": ["A", "B"]}}]}]})",
     "/objects/0/components/0/fields/objects/1", "'B' resolves to nothing"},
    {"component reference to an object without it",
     R"({"objects": [{"name": "A", "components": [{"type": "KindsProbe", "fields": {"target": "A"}}]}]})",
     "/objects/0/components/0/fields/target", "has no FixtureTarget component"},
    {"UI binding to nothing",
     R"({"objects": [{"components": [{"type": "KindsProbe", "fields": {"action": {"target": "Gone", "op": "Ping"}}}]}]})",
     "/objects/0/components/0/fields/action", "'Gone' resolves to nothing"},
    {"wrong value type", R"({"objects": [{"components": [{"type": "KindsProbe", "fields": {"count": "many"}}]}]})",
     "/objects/0/components/0/fields/count", "expected an integer, got a string"},
    {"fraction for an integer", R"({"objects": [{"components": [{"type": "KindsProbe", "fields": {"count": 1.5}}]}]})",
     "/objects/0/components/0/fields/count", "expected an integer, got 1.5"},
    {"vector of the wrong size",
     R"({"objects": [{"components": [{"type": "KindsProbe", "fields": {"offset": [1, 2]}}]}]})",
     "/objects/0/components/0/fields/offset", "expected 3 numbers"},
    {"wrong element type in a list",
     R"({"objects": [{"components": [{"type": "KindsProbe", "fields": {"numbers": [1, true]}}]}]})",
     "/objects/0/components/0/fields/numbers/1", "expected an integer, got a bool"},
    {"unknown object key", R"({"objects": [{"nmae": "A"}]})", "/objects/0/nmae", "unknown key 'nmae'"},
    {"layer out of range", R"({"objects": [{"layer": 40}]})", "/objects/0/layer", "outside 0 to 31"},
    {"name with a slash", R"({"objects": [{"name": "A/B"}]})", "/objects/0/name", "must not contain '/'"},
    {"deep child", R"({"objects": [{"children": [{"children": [{"transform": {"scale": "big"}}]}]}]})",
     "/objects/0/children/0/children/0/transform/scale", "expected a 3D vector"},
    {"unknown builder", R"({"objects": [], "builders": [{"name": "Moon"}]})", "/builders/0/name",
     "unknown builder 'Moon'"},
    {"builder parameters", R"({"builders": [{"name": "FixtureRing", "params": {"count": -1}}]})",
     "/builders/0/params/count", "expected a count of posts"},
    {"not an object", R"([1, 2])", "", "a scene file is an object"},
    {"override of an unknown field",
     R"({"objects": [{"template": "FixtureThing", "overrides": {"": {"KindsProbe": {"spede": 1}}}}]})",
     "/objects/0/overrides//KindsProbe/spede", "unknown field 'spede' of KindsProbe"},
    {"override of the wrong type",
     R"({"objects": [{"template": "FixtureThing", "overrides": {"Hand": {"FixtureTarget": {"hits": "x"}}}}]})",
     "/objects/0/overrides/Hand/FixtureTarget/hits", "expected an integer, got a string"},
    {"override reference to nothing",
     R"({"objects": [{"template": "FixtureThing", "overrides": {"": {"KindsProbe": {"other": "Nope"}}}}]})",
     "/objects/0/overrides//KindsProbe/other", "'Nope' resolves to nothing"},
    {"override of an object the copy lacks",
     R"({"objects": [{"template": "FixtureThing", "overrides": {"Foot": {"FixtureTarget": {"hits": 1}}}}]})",
     "/objects/0/overrides/Foot", "'Foot' is no object of the copy"},
    {"override of a component the object lacks",
     R"({"objects": [{"template": "FixtureThing", "overrides": {"Hand": {"KindsProbe": {"count": 1}}}}]})",
     "/objects/0/overrides/Hand/KindsProbe", "'Hand' has no KindsProbe component"},
    {"overrides without a template", R"({"objects": [{"overrides": {}}]})", "/objects/0/overrides",
     "overrides need a \"template\""},
};

// Deriving from the fixture gives each table row its own SetUp and world.
class SceneDataErrors : public SceneDataTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SceneDataErrors, NameTheFileThePathAndTheReason) {
  const ErrorCase& c = GetParam();
  const std::string file = "cases/Case.json";
  std::vector<DataError> errors;
  EXPECT_FALSE(parseScene(kRoot, file, c.text, errors)) << c.what;
  // Fatal, since errors[0] is read next. It also catches one mistake being reported twice or
  // setting off follow-up errors.
  ASSERT_EQ(errors.size(), 1u) << c.what << "\n" << joinErrors(errors);
  const DataError& e = errors[0];
  EXPECT_EQ(e.file, file);
  EXPECT_EQ(e.path, c.path) << c.what;
  EXPECT_NE(e.reason.find(c.reason), std::string::npos) << c.what << ": " << e.reason;
  EXPECT_NE(e.text().find(file), std::string::npos);
  EXPECT_NE(e.text().find(c.reason), std::string::npos);
  // The text puts the path between colons, as in ": /objects/0/name: ". The row with an empty path
  // has no such part to look for.
  if (*c.path) {
    EXPECT_NE(e.text().find(std::string(": ") + c.path + ": "), std::string::npos) << e.text();
  }
}

// Turns each row of the table into a test of its own, so a new error case needs only a new row.
INSTANTIATE_TEST_SUITE_P(Cases, SceneDataErrors, ::testing::ValuesIn(kErrorCases));

TEST_F(SceneDataTest, MalformedJsonNamesLineColumnAndPath) {
  // Lines and columns count from 1. The fourth line has four spaces, the brace in column 5, "B" in
  // columns 14 to 16 and "tag" in columns 18 to 22. The comma is missing before "tag", so the
  // parser stops at its closing quote. The path names the last key it had read, which is the name
  // of the second object.
  const std::string text = "{\n  \"objects\": [\n    {\"name\": \"A\"},\n    {\"name\": \"B\" \"tag\": \"x\"}\n  ]\n}\n";
  std::vector<DataError> errors;
  EXPECT_FALSE(parseScene(kRoot, "bad/Broken.json", text, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, "bad/Broken.json");
  EXPECT_EQ(errors[0].line, 4);
  EXPECT_EQ(errors[0].column, 22);  // the end of the unexpected "tag"
  EXPECT_EQ(errors[0].path, "/objects/1/name");
  EXPECT_NE(errors[0].reason.find("malformed JSON"), std::string::npos);
  // rfind with position 0 can match only at the start, so this checks that the text begins with
  // file, line, column and path.
  EXPECT_EQ(errors[0].text().rfind("bad/Broken.json:4:22: /objects/1/name: malformed JSON", 0), 0u) << errors[0].text();
}

// The order of the paths matters. The unresolved reference "Z" in the first object comes last,
// after the missing template of the second, because references are resolved once the whole file
// has been walked. A reference may name an object that appears later in the file.
TEST_F(SceneDataTest, EveryProblemInAFileIsReported) {
  const char* text = R"({"objects": [
      {"name": "A", "components": [{"type": "Nope"}, {"type": "KindsProbe", "fields": {"count": "x", "other": "Z"}}]},
      {"template": "Missing"}]})";
  std::vector<DataError> errors;
  EXPECT_FALSE(parseScene(kRoot, "many.json", text, errors));
  std::vector<std::string> paths;
  for (auto& e : errors) paths.push_back(e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/objects/0/components/0/type", "/objects/0/components/1/fields/count",
                                             "/objects/1/template", "/objects/0/components/1/fields/other"}));
}

// ---- Loading through the scene manager ---------------------------------------------------------------

class TempData {
 public:
  // The process id separates test programs running at the same time, and the counter separates
  // several folders within one process.
  TempData() {
    dir_ = fs::temp_directory_path() / ("skylash-scenedata-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter()++));
    // Opening a file for writing does not create its folder, so both must exist before write is
    // called.
    fs::create_directories(dir_ / "scenes");
    fs::create_directories(dir_ / "templates");
  }
  // The error_code overload reports a failed removal without throwing. An exception leaving a
  // destructor would end the test program.
  ~TempData() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The stream is a temporary, so it is flushed and closed at the end of the statement and a load
  // on the next line sees the whole file. Writing the same name again replaces the old content.
  void write(const std::string& rel, const std::string& text) const {
    std::ofstream(dir_ / rel, std::ios::binary | std::ios::trunc) << text;
  }
  std::string root() const { return dir_.string(); }

 private:
  static int& counter() {
    static int c = 0;
    return c;
  }
  fs::path dir_;
};

TEST_F(SceneDataTest, FailedSceneLoadKeepsTheCurrentScene) {
  TempData d;
  d.write("scenes/Good.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "FixtureTarget"}]}]})");
  // The first object is valid and the second is not. Finding no "New" afterwards shows that the
  // whole file is checked before any object is created.
  d.write("scenes/Bad.json",
          R"({"objects": [{"name": "New"}, {"components": [{"type": "FixtureTarget", "fields": {"hits": "x"}}]}]})");
  // The folder lives as long as d, so the loads have to happen inside this test body.
  Application::setDataRoot(d.root());

  ASSERT_TRUE(world.loadSceneNow("Good"));
  // Follows this very object. Looking up the name again would also accept a Keeper that had been
  // destroyed and rebuilt.
  Ref<GameObject> keeper(world.find("Keeper"));
  world.step(2);
  EXPECT_FALSE(world.loadSceneNow("Bad"));
  EXPECT_EQ(world.sceneName(), "Good");
  EXPECT_TRUE(keeper);
  EXPECT_EQ(world.find("New"), nullptr);
  EXPECT_TRUE(Log::contains("Bad.json: /objects/1/components/0/fields/hits: expected an integer"));

  // The same through a change requested during a frame.
  SceneManager::load("Bad");
  // The load call above only asks for the change; the step carries it out, so the checks have to
  // come after it.
  world.step();
  EXPECT_EQ(world.sceneName(), "Good");
  EXPECT_TRUE(keeper);

  // A missing file is an error too.
  EXPECT_FALSE(world.loadSceneNow("Nowhere"));
  EXPECT_TRUE(keeper);
  // Joined to the scenes folder, this name would lead to the existing Good.json. The failure
  // therefore shows that a name with path parts is refused.
  EXPECT_FALSE(world.loadSceneNow("../scenes/Good"));
}

// Spawning has no error list to fill, so the caller gets null and the reason goes to the log. A
// template file is itself one object, so its paths start at "/components" without "/objects/0".
TEST_F(SceneDataTest, BrokenTemplateIsNotSpawnedAndSaysWhy) {
  TempData d;
  d.write("templates/Half.json", R"({"components": [{"type": "FixtureTarget", "fields": {"hitz": 1}}]})");
  Application::setDataRoot(d.root());
  EXPECT_EQ(Templates::spawn("Half", {0, 0, 0}, math::identity()), nullptr);
  EXPECT_TRUE(world.objects().empty());
  EXPECT_TRUE(Log::contains("Half.json: /components/0/fields/hitz: unknown field 'hitz' of FixtureTarget"));
}

// Loading A needs B, which needs A again, so following the copies blindly would never end. The
// reason lists the chain, and the file named is B.json, where the copy that closes the loop is
// written.
TEST_F(SceneDataTest, TemplatesThatCopyEachOtherAreRejected) {
  TempData d;
  d.write("templates/A.json", R"({"children": [{"template": "B"}]})");
  d.write("templates/B.json", R"({"children": [{"template": "A"}]})");
  std::vector<DataError> errors;
  EXPECT_FALSE(loadTemplate(d.root(), "A", errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].reason.find("copies itself (A -> B -> A)"), std::string::npos) << joinErrors(errors);
  EXPECT_NE(errors[0].file.find("B.json"), std::string::npos);
}

TEST_F(SceneDataTest, EditedTemplateFileIsReadAgain) {
  TempData d;
  d.write("templates/T.json", R"({"components": [{"type": "FixtureTarget", "fields": {"hits": 1}}]})");
  Application::setDataRoot(d.root());
  GameObject* a = Templates::spawn("T", {0, 0, 0}, math::identity());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->getComponent<FixtureTarget>()->hits, 1);
  // The new text is one byte longer than the old one, so the files differ in size even if both
  // writes get the same time stamp. Keep that difference when changing the values.
  d.write("templates/T.json", R"({"components": [{"type": "FixtureTarget", "fields": {"hits": 22}}]})");
  GameObject* b = Templates::spawn("T", {0, 0, 0}, math::identity());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->getComponent<FixtureTarget>()->hits, 22);
}

// One broken file must not stop the check of the others. The template that does not parse still
// counts as a template, its error comes before those of the scenes, and Fine.json raises the scene
// count without adding an error.
TEST_F(SceneDataTest, CheckingAFolderReportsEveryProblemOfEveryFile) {
  TempData d;
  d.write("scenes/Two.json",
          R"({"objects": [{"name": "A", "components": [{"type": "Nope"}, {"type": "FixtureTarget", "fields": {"hits": false}}]}]})");
  d.write("scenes/Fine.json", R"({"objects": [{"name": "A"}]})");
  d.write("templates/Broken.json", "{\"name\": ");
  CheckReport r = checkDataRoot(d.root());
  EXPECT_EQ(r.scenes, 2);
  EXPECT_EQ(r.templates, 1);
  ASSERT_EQ(r.errors.size(), 3u) << joinErrors(r.errors);
  EXPECT_NE(r.errors[0].file.find("Broken.json"), std::string::npos);
  EXPECT_EQ(r.errors[1].path, "/objects/0/components/0/type");
  EXPECT_EQ(r.errors[2].path, "/objects/0/components/1/fields/hits");

  // Runs the same check over the shared fixture folder, so a mistake in those files shows up here
  // by file and path.
  EXPECT_TRUE(checkDataRoot(kRoot).errors.empty()) << joinErrors(checkDataRoot(kRoot).errors);
}

// The root of Variant is itself a copy of Base. The root's hits of 1 come through unchanged, while
// Arm goes from 2 to 20.
TEST_F(SceneDataTest, ATemplateMayCopyAnotherWithOverrides) {
  TempData d;
  d.write("templates/Base.json", R"({"components": [{"type": "FixtureTarget", "fields": {"hits": 1}}],
      "children": [{"name": "Arm", "components": [{"type": "FixtureTarget", "fields": {"hits": 2}}]}]})");
  d.write("templates/Variant.json",
          R"({"template": "Base", "overrides": {"Arm": {"FixtureTarget": {"hits": 20}}}})");
  Application::setDataRoot(d.root());
  GameObject* v = Templates::spawn("Variant", {0, 0, 0}, math::identity());
  ASSERT_TRUE(v);
  // Neither file gives a name, so the object is called after the template that was asked for, not
  // after the one it copies.
  EXPECT_EQ(v->name(), "Variant");
  EXPECT_EQ(v->getComponent<FixtureTarget>()->hits, 1);
  EXPECT_EQ(v->transform().find("Arm")->gameObject().getComponent<FixtureTarget>()->hits, 20);
}

TEST_F(SceneDataTest, SceneMayCopyATemplateMadeByCode) {
  // Has to come before parseScene, which reports a template name it cannot find as an error. The
  // function creates the object in the world it is given and returns its root.
  Templates::registerTemplate("Coded", [](World& w) {
    GameObject* o = w.createObject("Coded");
    o->addComponent<FixtureTarget>()->hits = 5;
    return o;
  });
  std::vector<DataError> errors;
  // The file name serves as a label for errors, as the text is passed in directly. The scene's
  // name and position are applied on top of what the function made, and hits keeps the 5 set in
  // code.
  auto scene = parseScene(kRoot, "coded.json",
                          R"({"objects": [{"template": "Coded", "name": "Copy", "transform": {"position": [0, 4, 0]}}]})",
                          errors);
  ASSERT_TRUE(scene) << joinErrors(errors);
  buildScene(world, *scene);
  GameObject* copy = world.find("Copy");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getComponent<FixtureTarget>()->hits, 5);
  expectNear(copy->transform().position(), {0, 4, 0});
}

}  // namespace
