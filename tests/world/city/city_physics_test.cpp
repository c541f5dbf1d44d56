// The city's colliders: what rays and overlaps find, and what a walking body stands on.
#include "platform/physics.h"
#include "world/city/city_builder.h"

#include <gtest/gtest.h>

namespace sky::city {
namespace {

// Each test gets a whole city of its own, with neither navigation mesh nor visuals, and the world
// takes one step before the first query. The layout filled in by buildCity supplies the expected
// positions, names and sizes that the physics results are held against.
class CityPhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    CityParams p;
    p.navigation = false;
    p.visuals = false;
    buildCity(world_, p, &layout_);
    world_.step(1);
  }
  // Picks the first office more than 10 wide both ways, which leaves room for rays and probes at
  // the middle of its faces. If there is none, the first building stands in, so the list must not
  // be empty. The reference points into layout_ and lasts as long as the fixture.
  const Building& someOffice() const {
    for (const Building& b : layout_.buildings)
      if (b.style == BuildingStyle::Office && b.box.size().x > 10 && b.box.size().z > 10) return b;
    return layout_.buildings.front();
  }
  World world_;
  CityLayout layout_;
};

TEST_F(CityPhysicsTest, RaysDownLandOnRoofsStreetsAndGrass) {
  const Building& b = someOffice();
  RaycastHit hit;
  // The ray starts 200 above the centre of the box, not above its roof: a building from 0 to 40 is
  // hit after 180, well within the 400 allowed.
  ASSERT_TRUE(Physics::raycast(b.box.center() + Vec3(0, 200, 0), Vec3(0, -1, 0), hit, 400));
  EXPECT_NEAR(hit.point.y, b.box.max.y, 0.01f);
  EXPECT_EQ(hit.gameObject->name(), b.name);
  EXPECT_EQ(hit.gameObject->layer(), Layers::fromName("Building"));

  const Vec3 street = layout_.place(places::kAccidentSite)->position;
  ASSERT_TRUE(Physics::raycast(street + Vec3(0, 50, 0), Vec3(0, -1, 0), hit, 100));
  EXPECT_NEAR(hit.point.y, 0, 0.01f);
  EXPECT_TRUE(hit.gameObject->compareTag("Ground"));

  for (const GroundPatch& g : layout_.patches) {
    // One park patch with open grass at its centre is enough. Patches where the ray meets
    // something else are passed over, and the failure at the end is reached only if none of them
    // showed grass.
    if (g.surface != Surface::Park) continue;
    Vec3 c = g.box.center();
    ASSERT_TRUE(Physics::raycast(Vec3(c.x, 50, c.z), Vec3(0, -1, 0), hit, 100));
    if (!hit.gameObject->compareTag("Grass")) continue;  // a tree may stand in the middle
    EXPECT_NEAR(hit.point.y, 0.05f, 0.01f);
    return;
  }
  ADD_FAILURE() << "no ray found the grass";
}

TEST_F(CityPhysicsTest, RopeRaysHitWallsNotTheirCrawlVolumes) {
  const Building& b = someOffice();
  // Aim at the south face from the street: the Building layer only, as the rope does.
  const Vec3 from(b.box.center().x, b.box.min.y + 3, b.box.min.z - 15);
  RaycastHit hit;
  // The mask is one bit shifted by the layer number. The crawl volume stands in front of the wall,
  // so if it answered on this layer the hit would come before the wall's z.
  ASSERT_TRUE(Physics::raycast(from, Vec3(0, 0, 1), hit, 30, 1u << Layers::fromName("Building")));
  EXPECT_EQ(hit.gameObject->name(), b.name);
  EXPECT_NEAR(hit.point.z, b.box.min.z, 0.01f);
  // Just outside each face the crawl volume is there for the hero's trigger; a step further out and on the
  // roof it is not.
  auto grapAt = [&](const Vec3& p) {
    // The name of the parent is compared too, so that a neighbour's crawl volume cannot stand in
    // for this building's.
    for (Collider* c : Physics::overlapSphere(p, 0.1f))
      if (c->compareTag("grap") && c->isTrigger && c->gameObject().transform().parent()->gameObject().name() == b.name)
        return true;
    return false;
  };
  // The probes sit at the middle of each face, 3 above the base, with a radius of 0.1, so what
  // they find lies close to the tested distance.
  const Vec3 m = b.box.center();
  const float y = b.box.min.y + 3;
  EXPECT_TRUE(grapAt(Vec3(m.x, y, b.box.min.z - 0.3f)));
  EXPECT_TRUE(grapAt(Vec3(m.x, y, b.box.max.z + 0.3f)));
  EXPECT_TRUE(grapAt(Vec3(b.box.min.x - 0.3f, y, m.z)));
  EXPECT_TRUE(grapAt(Vec3(b.box.max.x + 0.3f, y, m.z)));
  EXPECT_FALSE(grapAt(Vec3(m.x, y, b.box.min.z - 1.5f)));
  EXPECT_FALSE(grapAt(Vec3(m.x, b.box.max.y + 0.9f, m.z)));
}

TEST_F(CityPhysicsTest, RoadNodesAreFoundByAnOverlapOnTheirLayer) {
  const int layer = Layers::fromName("RoadNode");
  // A missing layer must stop the test here, because shifting by a negative number is undefined.
  ASSERT_GE(layer, 0);
  auto nodes = Physics::overlapSphere(Vec3(0), 300, 1u << layer);
  EXPECT_GT(nodes.size(), 100u);
  for (Collider* c : nodes) EXPECT_TRUE(c->compareTag("ways"));
  // They collide with nothing: a body dropped on a node passes through.
  EXPECT_FALSE(Physics::getIgnoreLayerCollision(Layers::fromName("Default"), Layers::fromName("Building")));
  // The pair checked just before is the counter-example: it does collide, so the ignore setting
  // belongs to the node layer and is not simply on for all.
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(layer, Layers::fromName("Default")));
}

TEST_F(CityPhysicsTest, WaterAndGaragesAreTriggerVolumes) {
  const Vec3 lake = layout_.place(places::kLake)->position;
  bool water = false;
  // The probe spans heights from -2 to -1, so the water volume has to reach below ground level.
  for (Collider* c : Physics::overlapSphere(Vec3(lake.x, -1.5f, lake.z), 0.5f))
    water = water || (c->compareTag("Water") && c->isTrigger);
  EXPECT_TRUE(water);
  for (const char* g : {"Garage 1", "Garage 2"}) {
    const Vec3 inside = layout_.place(std::string(g) + " Vehicle Place")->position + Vec3(0, 1, 0);
    bool zone = false;
    // The trigger's own object must bear the garage's name, so one garage's zone cannot pass for
    // the other's.
    for (Collider* c : Physics::overlapSphere(inside, 0.5f))
      zone = zone || (c->compareTag("garage") && c->isTrigger && c->gameObject().name() == g);
    EXPECT_TRUE(zone) << g;
  }
}

TEST_F(CityPhysicsTest, ABoxDroppedOnASidewalkComesToRestOnIt) {
  GameObject* o = world_.createObject("Crate");
  o->transform().setPosition(layout_.place(places::kHeroStart)->position + Vec3(0, 3, 0));
  o->addComponent<BoxCollider>()->size = Vec3(0.6f);
  o->addComponent<Rigidbody>()->mass = 10;
  world_.step(90);
  // The position is the centre of a box 0.6 high, so resting on ground at 0 puts it at 0.3.
  EXPECT_NEAR(o->transform().position().y, 0.3f, 0.05f);
}

}  // namespace
}  // namespace sky::city
