// Ray casts, sphere casts and overlaps: layer masks, triggers, origins inside colliders, distances.
#include "physics_world.h"

namespace sky::test {
namespace {

// A row of targets along +z: a wall on "Building" at z = 10, a trigger volume at z = 5, and a body on
// "Enemy" at z = 15.
class QueryWorld : public PhysicsWorld {
 protected:
  void SetUp() override {
    PhysicsWorld::SetUp();
    building = Layers::fromName("Building");
    enemyLayer = Layers::fromName("Enemy");
    ASSERT_GE(building, 0);
    ASSERT_GE(enemyLayer, 0);
    wall = make("wall", {0, 0, 10}, building);
    box(wall, {4, 4, 1});
    zone = make("zone", {0, 0, 5});
    box(zone, {4, 4, 1}, true);
    enemy = make("enemy", {0, 0, 15}, enemyLayer);
    capsule(enemy, 0.5f, 2);
    enemyBody = body(enemy, 80, true);
  }
  int building = -1, enemyLayer = -1;
  GameObject *wall = nullptr, *zone = nullptr, *enemy = nullptr;
  Rigidbody* enemyBody = nullptr;
};

TEST_F(QueryWorld, RaycastReportsTheFirstHitWithItsDetails) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 2}, hit));  // direction need not be unit length
  EXPECT_EQ(hit.gameObject.get(), wall);
  EXPECT_EQ(hit.collider.get(), wall->getComponent<Collider>());
  EXPECT_EQ(hit.rigidbody.get(), nullptr);
  EXPECT_EQ(hit.transform(), &wall->transform());
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
}

struct MaskCase {
  const char* layers;  // comma separated, "" for none
  const char* first;   // name of the first object hit, "" for none
};
class RaycastMasks : public QueryWorld, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RaycastMasks, OnlyLayersInTheMaskAreHit) {
  uint32_t mask = 0;
  std::string list = GetParam().layers;
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    mask |= 1u << Layers::fromName(name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  RaycastHit hit;
  bool got = Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 100, mask);
  if (std::string(GetParam().first).empty()) {
    EXPECT_FALSE(got);
  } else {
    ASSERT_TRUE(got);
    EXPECT_EQ(hit.gameObject->name(), GetParam().first);
  }
}
INSTANTIATE_TEST_SUITE_P(Masks, RaycastMasks,
                         ::testing::Values(MaskCase{"Building", "wall"}, MaskCase{"Enemy", "enemy"},
                                           MaskCase{"Building,Enemy", "wall"}, MaskCase{"Default", ""},
                                           MaskCase{"", ""}, MaskCase{"Player,Vehicle", ""}));

TEST_F(QueryWorld, BodyHitNamesItsRigidbody) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 12}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject.get(), enemy);
  EXPECT_EQ(hit.rigidbody.get(), enemyBody);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
}

TEST_F(QueryWorld, TriggersAreHitOnlyWhenAsked) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Layers::kAll, QueryTriggers::Collide));
  EXPECT_EQ(hit.gameObject.get(), zone);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Layers::kAll, QueryTriggers::Ignore));
  EXPECT_EQ(hit.gameObject.get(), wall);
}

TEST_F(QueryWorld, ARayFromInsideAColliderIgnoresIt) {
  RaycastHit hit;
  // From inside the wall: it is not hit, the enemy behind it is.
  ASSERT_TRUE(Physics::raycast({0, 0, 10}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject.get(), enemy);
  // From inside the enemy's capsule, backwards: the wall.
  ASSERT_TRUE(Physics::raycast({0, 0.5f, 15}, {0, 0, -1}, hit));
  EXPECT_EQ(hit.gameObject.get(), wall);
  EXPECT_NEAR(hit.point.z, 10.5f, 1e-3f);
  // From inside the trigger, with triggers on: the wall.
  ASSERT_TRUE(Physics::raycast({0, 0, 5}, {0, 0, 1}, hit, 100, Layers::kAll, QueryTriggers::Collide));
  EXPECT_EQ(hit.gameObject.get(), wall);
  // Inside a sphere, pointing out into nothing.
  GameObject* ball = make("ball", {50, 0, 0});
  sphere(ball, 2);
  EXPECT_FALSE(Physics::raycast({50, 0, 0}, {1, 0, 0}, 100));
  EXPECT_TRUE(Physics::raycast({45, 0, 0}, {1, 0, 0}, 100));
}

// A body of two solids in a row along z at x = 30: a cab (2 m box at z = 0, "Enemy") and a trailer (2 m
// box at z = 4, "Vehicle"), with a post ("Building") at z = 10 beyond it and a wall ("Building") at z = -6.
struct TwoSolidCase {
  float fromZ, dirZ;
  const char* mask;   // "" for every layer
  const char* first;  // object hit, "" for none
  float distance;
};
class RaysFromInsideABody : public PhysicsWorld, public ::testing::WithParamInterface<TwoSolidCase> {};

TEST_P(RaysFromInsideABody, OnlyTheSolidHoldingTheOriginIsPassedThrough) {
  const TwoSolidCase& c = GetParam();
  GameObject* cab = make("cab", {30, 0, 0}, Layers::fromName("Enemy"));
  box(cab, {2, 2, 2});
  body(cab, 500, true);
  GameObject* trailer = make("trailer", {30, 0, 4}, Layers::fromName("Vehicle"));
  trailer->transform().setParent(&cab->transform());
  box(trailer, {2, 2, 2});
  box(make("post", {30, 0, 10}, Layers::fromName("Building")), {4, 4, 1});
  box(make("wall", {30, 0, -6}, Layers::fromName("Building")), {4, 4, 1});
  steps(1);
  uint32_t mask = Layers::kAll;
  if (std::string(c.mask) == "Enemy,Building")
    mask = (1u << Layers::fromName("Enemy")) | (1u << Layers::fromName("Building"));
  RaycastHit hit;
  const bool got = Physics::raycast({30, 0, c.fromZ}, {0, 0, c.dirZ}, hit, 100, mask);
  if (std::string(c.first).empty()) {
    EXPECT_FALSE(got);
    return;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(hit.gameObject->name(), c.first);
  EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
  // The same ray seen whole: every collider it passes, nearest first, the one holding the origin left out.
  const auto all = Physics::raycastAll({30, 0, c.fromZ}, {0, 0, c.dirZ}, 100, mask);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().gameObject->name(), c.first);
}
INSTANTIATE_TEST_SUITE_P(
    Origins, RaysFromInsideABody,
    ::testing::Values(TwoSolidCase{0, 1, "", "trailer", 3},                  // from the cab: its trailer
                      TwoSolidCase{4, -1, "", "cab", 3},                     // from the trailer: its cab
                      TwoSolidCase{0, -1, "", "wall", 5.5f},                 // from the cab, backwards: the wall
                      TwoSolidCase{2, 1, "", "trailer", 1},                  // between the two, inside the body's box
                      TwoSolidCase{4.5f, 1, "", "post", 5},                  // from the trailer, on: the post
                      TwoSolidCase{0, 1, "Enemy,Building", "post", 9.5f}));  // the trailer masked out

TEST_F(QueryWorld, MaxDistanceLimitsTheRay) {
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 9.4f));
  EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 9.6f));
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}));  // no direction
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 0));
}

TEST_F(QueryWorld, IgnoreRaycastLayerIsLeftOutByDefault) {
  wall->setLayer(Layers::fromName("Ignore Raycast"));
  steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject.get(), enemy);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Layers::kAll));
  EXPECT_EQ(hit.gameObject.get(), wall);
}

TEST_F(QueryWorld, RaycastAllListsEveryColliderNearestFirst) {
  auto hits = Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 100, Layers::kAll, QueryTriggers::Collide);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject.get(), zone);
  EXPECT_EQ(hits[1].gameObject.get(), wall);
  EXPECT_EQ(hits[2].gameObject.get(), enemy);
  EXPECT_LT(hits[0].distance, hits[1].distance);
  EXPECT_LT(hits[1].distance, hits[2].distance);
  EXPECT_EQ(Physics::raycastAll({0, 0, 10}, {0, 0, 1}).size(), 1u);  // from inside the wall: only the enemy
}

TEST_F(QueryWorld, NewCollidersAreSeenBeforeTheNextStep) {
  GameObject* post = make("post", {0, 0, 2});
  box(post, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject.get(), post);
  post->getComponent<Collider>()->setEnabled(false);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject.get(), wall);
}

TEST_F(QueryWorld, OverlapSphereFindsCollidersWithinTheRadius) {
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject().name());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(Physics::overlapSphere({0, 0, 7.5f}, 2.1f)), (V{"wall", "zone"}));
  EXPECT_EQ(names(Physics::overlapSphere({0, 0, 7.5f}, 1.9f)), V{});
  EXPECT_EQ(names(Physics::overlapSphere({0, 0, 7.5f}, 2.1f, Layers::kAll, QueryTriggers::Ignore)),
            V{"wall"});
  EXPECT_EQ(names(Physics::overlapSphere({0, 0, 12}, 3, 1u << enemyLayer)), V{"enemy"});
  EXPECT_EQ(names(Physics::overlapSphere({0, 0, 12}, 3, 1u << building)), V{"wall"});
  EXPECT_TRUE(Physics::checkSphere({0, 0, 15}, 0.1f));
  EXPECT_FALSE(Physics::checkSphere({0, 0, 20}, 1));
}

TEST_F(QueryWorld, SphereCastStopsAtTheSurfaceMinusItsRadius) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject.get(), wall);
  EXPECT_NEAR(hit.distance, 9.0f, 0.02f);
  // Starting inside the wall: it is skipped.
  ASSERT_TRUE(Physics::sphereCast({0, 0, 10}, 0.5f, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject.get(), enemy);
}

struct ExactCase {
  const char* shape;
  Vec3 euler;  // rotation of the target
  Vec3 from, dir;
  float distance;
  Vec3 normal;
};
class ExactRays : public PhysicsWorld, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactRays, HitDistanceAndNormalAreExact) {
  const ExactCase& c = GetParam();
  // The target alone, then the same target as the one solid of a rigid body (moving and kinematic), whose
  // rays go another way through the physics world.
  for (const char* as : {"static", "body", "kinematic body"}) {
    SCOPED_TRACE(as);
    GameObject* o = make("target", {0, 0, 0});
    o->transform().setEulerAngles(c.euler);
    std::string shape = c.shape;
    if (shape == "box") box(o, {2, 1, 4});
    else if (shape == "sphere") sphere(o, 1.5f);
    else capsule(o, 0.5f, 3)->axis = shape == "capsuleX" ? CapsuleAxis::X : CapsuleAxis::Y;
    Rigidbody* rb = std::string(as) == "static" ? nullptr : body(o, 10, std::string(as) == "kinematic body");
    if (rb) rb->useGravity = false;
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(c.from, c.dir, hit, 100));
    EXPECT_EQ(hit.gameObject.get(), o);
    EXPECT_EQ(hit.rigidbody.get(), rb);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    EXPECT_NEAR(math::dot(hit.normal, c.normal), 1, 1e-4f);
    EXPECT_NEAR(math::distance(hit.point, c.from + math::normalize(c.dir) * c.distance), 0, 1e-4f);
    // Seen whole, the ray lists it once, at the same place.
    const auto all = Physics::raycastAll(c.from, c.dir, 100);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NEAR(all[0].distance, c.distance, 1e-4f);
    // Short of it, or with its layer masked out, the ray meets nothing.
    EXPECT_FALSE(Physics::raycast(c.from, c.dir, c.distance - 0.01f));
    EXPECT_FALSE(Physics::raycast(c.from, c.dir, 100, ~1u));
    w.destroy(o);
    steps(1);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Shapes, ExactRays,
    ::testing::Values(ExactCase{"box", {0, 0, 0}, {0, 0, -10}, {0, 0, 1}, 8, {0, 0, -1}},
                      ExactCase{"box", {0, 90, 0}, {-10, 0, 0}, {1, 0, 0}, 8, {-1, 0, 0}},  // turned: long side on x
                      ExactCase{"box", {0, 0, 0}, {0, 10, 0.3f}, {0, -1, 0}, 9.5f, {0, 1, 0}},
                      ExactCase{"box", {0, 0, 0}, {0.995f, 0, -10}, {0, 0, 1}, 8, {0, 0, -1}},  // 5 mm from an edge
                      ExactCase{"box", {0, 0, 0}, {-10, 0, -10}, {1, 0, 1.2f}, 14.0584f, {-1, 0, 0}},  // at a slant
                      ExactCase{"sphere", {0, 0, 0}, {10, 0, 0}, {-1, 0, 0}, 8.5f, {1, 0, 0}},
                      ExactCase{"sphere", {0, 0, 0}, {0, 0.9f, -10}, {0, 0, 1}, 10 - 1.2f, {0, 0.6f, -0.8f}},
                      ExactCase{"capsuleY", {0, 0, 0}, {0, 10, 0}, {0, -1, 0}, 8.5f, {0, 1, 0}},
                      ExactCase{"capsuleY", {0, 0, 0}, {-10, 0.7f, 0}, {1, 0, 0}, 9.5f, {-1, 0, 0}},
                      ExactCase{"capsuleX", {0, 0, 0}, {10, 0, 0}, {-1, 0, 0}, 8.5f, {1, 0, 0}},
                      ExactCase{"capsuleY", {0, 0, 90}, {10, 0, 0}, {-1, 0, 0}, 8.5f, {1, 0, 0}}));

TEST(PhysicsReflection, ComponentsAndFieldsAreRegisteredForSceneData) {
  struct Expect {
    const char* type;
    std::vector<const char*> fields;
  };
  std::vector<Expect> all = {{"BoxCollider", {"isTrigger", "center", "size"}},
                             {"SphereCollider", {"isTrigger", "center", "radius"}},
                             {"CapsuleCollider", {"isTrigger", "center", "radius", "height", "axis"}},
                             {"MeshCollider", {"isTrigger", "center", "vertices", "triangles"}},
                             {"Rigidbody",
                              {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "interpolation",
                               "freezeRotationX", "freezeRotationY", "freezeRotationZ", "freezePositionX"}}};
  for (const Expect& e : all) {
    const TypeInfo* t = TypeRegistry::find(e.type);
    ASSERT_NE(t, nullptr) << e.type;
    EXPECT_TRUE(t->create) << e.type;
    for (const char* f : e.fields) EXPECT_NE(t->findField(f), nullptr) << e.type << "." << f;
  }
  const TypeInfo* collider = TypeRegistry::find("Collider");
  ASSERT_NE(collider, nullptr);
  EXPECT_FALSE(collider->create);  // only concrete shapes can be made
  EXPECT_TRUE(TypeRegistry::find("BoxCollider")->isA(*collider));
  int v = 0;
  ASSERT_TRUE(TypeRegistry::find("CapsuleCollider")->findField("axis")->type.enumInfo->valueOf("Z", v));
  EXPECT_EQ(v, static_cast<int>(CapsuleAxis::Z));
}

TEST_F(PhysicsWorld, FieldsSetThroughReflectionTakeEffect) {
  GameObject* o = make("crate", {0, 0, 0});
  const TypeInfo* t = TypeRegistry::find("BoxCollider");
  Component* c = o->addComponent(*t);
  ASSERT_NE(c, nullptr);
  *static_cast<Vec3*>(t->findField("size")->ptr(*c)) = {4, 4, 4};
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 8, 1e-4f);
}

TEST_F(PhysicsWorld, RayHitsBothFacesOfAMesh) {
  GameObject* sheet = make("sheet", {0, 0, 0});
  auto* mesh = add<MeshCollider>(sheet);
  mesh->setMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 1, 2, 0, 2, 3});
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0.2f, 5, 0.1f}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
  ASSERT_TRUE(Physics::raycast({0.2f, -5, 0.1f}, {0, 1, 0}, hit));
  EXPECT_NEAR(hit.normal.y, -1, 1e-4f);
}

}  // namespace
}  // namespace sky::test
