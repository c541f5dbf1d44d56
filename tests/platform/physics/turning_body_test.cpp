// A body that only moves and turns costs no structure work: its shape and its children's colliders (a
// solid part, a trigger) are built once, however its pose wobbles the scale read back from its matrix.
#include "physics_world.h"

namespace sky::test {
namespace {

TEST_F(PhysicsWorld, ATurningBodyWithChildCollidersIsNeverRebuilt) {
  GameObject* g = ground();
  g->setStatic(true);
  GameObject* car = make("car", {0, 0.6f, 0});
  box(car, {1.8f, 1, 4});
  Rigidbody* rb = body(car, 1200);
  rb->useGravity = false;
  GameObject* bumper = w.createObject("bumper", &car->transform());
  bumper->transform().setLocalPosition({0, 0, 2.2f});
  box(bumper, {1.6f, 0.3f, 0.3f});
  GameObject* handle = w.createObject("handle", &car->transform());
  handle->transform().setLocalPosition({-1.2f, 0, 0});
  box(handle, {0.8f, 1.6f, 1.2f}, true);
  steps(3);
  const uint64_t built = physics().rebuildCount();
  // Turning about a slanted axis at odd rates: the matrix's column lengths differ from 1 in their last bits.
  rb->setAngularVelocity({0.37f, 1.91f, -0.53f});
  rb->setVelocity({3.1f, 0, 2.7f});
  steps(200);
  EXPECT_GT(math::angle(car->transform().forward(), Vec3(0, 0, 1)), 10.0f);
  EXPECT_EQ(physics().rebuildCount(), built);
  // A real change of scale is still a new shape.
  car->transform().setLocalScale(Vec3(1.5f));
  steps(2);
  EXPECT_GT(physics().rebuildCount(), built);
}

}  // namespace
}  // namespace sky::test
