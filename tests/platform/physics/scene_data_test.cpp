// Colliders and bodies made from scene data behave like ones made in code.
#include "platform/scene/data/scene_data.h"

#include "physics_world.h"

namespace sky::test {
namespace {

// The capsule's centre sits 0.5 m above its object's origin and its radius is 0.5, so its lowest
// line is level with the origin. The ground box is 1 m thick and centred at -0.5, which puts its
// top at 0, so the Heli rests at y 0.
TEST_F(PhysicsWorld, SceneFileSetsColliderAndBodyFields) {
  std::vector<scenedata::DataError> errors;
  auto scene = scenedata::parseScene(Application::dataRoot(), "physics.json", R"({"objects": [
    {"name": "Ground", "layer": "Ground", "transform": {"position": [0, -0.5, 0]},
     "components": [{"type": "BoxCollider", "fields": {"size": [50, 1, 50]}}]},
    {"name": "Heli", "layer": "Vehicle", "transform": {"position": [0, 3, 0]},
     "components": [
       {"type": "CapsuleCollider", "fields": {"radius": 0.5, "height": 4, "axis": "Z", "center": [0, 0.5, 0]}},
       {"type": "Rigidbody", "fields": {"mass": 800, "interpolation": "Interpolate", "freezeRotationX": true,
                                        "freezeRotationZ": true}}]},
    {"name": "Pad", "transform": {"position": [10, 0, 0]},
     "components": [{"type": "SphereCollider", "fields": {"radius": 2, "isTrigger": true}}]}
  ]})",
                                     errors);
  // Stops the test on a parse failure and prints the collected errors, since the next line
  // dereferences the scene.
  ASSERT_TRUE(scene) << scenedata::joinErrors(errors);
  scenedata::buildScene(w, *scene);
  GameObject* heli = w.find("Heli");
  ASSERT_NE(heli, nullptr);
  auto* rb = heli->getComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->interpolation, RigidbodyInterpolation::Interpolate);
  EXPECT_EQ(heli->getComponent<CapsuleCollider>()->axis, CapsuleAxis::Z);
  EXPECT_EQ(heli->layer(), Layers::fromName("Vehicle"));
  steps(150);
  // It fell onto the ground and lies there: the capsule (0.5 m radius) runs along z, 0.5 m above the origin.
  EXPECT_NEAR(heli->transform().position().y, 0.0f, 0.03f);
  RaycastHit hit;
  // A height of 4 along z puts the near tip at z -2, so a ray from z -10 travels 8 m.
  ASSERT_TRUE(Physics::raycast({0, 0.5f, -10}, {0, 0, 1}, hit, 20, Layers::mask({"Vehicle"})));
  EXPECT_NEAR(hit.distance, 8, 0.03f);
  EXPECT_TRUE(Physics::raycast({10, 5, 0}, {0, -1, 0}, 10, Layers::kAll, QueryTriggers::Collide));
  // 4.9 m ends at y 0.1, just short of the ground's top at 0, so the pad's trigger is all the ray
  // could meet.
  EXPECT_FALSE(Physics::raycast({10, 5, 0}, {0, -1, 0}, 4.9f, Layers::kAll, QueryTriggers::Ignore));
}

}  // namespace
}  // namespace sky::test
