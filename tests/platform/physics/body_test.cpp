// Rigid bodies: gravity, rest, kinematic control, forces, explosions, constraints, shapes and determinism.
#include <cmath>

#include "physics_world.h"

namespace sky::test {
namespace {

// Physics behaviour is checked by building small scenes, stepping them a fixed number of times and
// comparing positions, velocities, ray hits and counters with values worked out by hand. Many
// tests change something between steps (a flag, a transform, a layer, a collider's shape) and then
// step once or more before looking, because the simulation must pick the change up by itself.
// Parameterised tests run one scene over a table of inputs and expected results. The pile is
// simulated twice in separate worlds to compare poses float for float, and the last tests also
// count what a step synchronises and when bodies sleep.
constexpr float kDt = 0.02f;
// Expected values are worked from this and kDt, so both must equal what the simulated world uses;
// for example, one step from rest must give a speed of 9.81 * 0.02 = 0.1962.
constexpr float kG = 9.81f;

TEST_F(PhysicsWorld, FallingBodyFallsFreelyThenLandsAndRests) {
  ground();
  GameObject* ball = make("ball", {0, 5, 0});
  sphere(ball, 0.5f);
  Rigidbody* rb = body(ball, 2);
  steps(20);
  // Semi-implicit Euler: after n steps the drop is g dt^2 n(n+1)/2.
  float drop = kG * kDt * kDt * 20 * 21 / 2;
  // With 20 steps the drop is 9.81 * 0.0004 * 210 = 0.824, so the ball is near 4.176. That is far
  // above the ground, so no contact has disturbed the free fall yet.
  EXPECT_NEAR(ball->transform().position().y, 5 - drop, 1e-3f);
  EXPECT_NEAR(rb->velocity().y, -kG * kDt * 20, 1e-3f);

  // The remaining fall to a centre height of 0.5 ends about 48 steps after the start, which leaves
  // these 200 steps ample time for the ball to land and lose its speed.
  steps(200);
  Vec3 p = ball->transform().position();
  EXPECT_NEAR(p.y, 0.5f, 0.02f);
  EXPECT_NEAR(p.x, 0, 0.01f);
  EXPECT_NEAR(p.z, 0, 0.01f);
  EXPECT_LT(math::length(rb->velocity()), 0.05f);
  // Sleeping is checked apart from resting: a body has to stay nearly still for a while before the
  // engine puts it to sleep.
  steps(150);
  EXPECT_TRUE(rb->isSleeping());
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsWorld, BoxRestsFlatOnGround) {
  ground();
  GameObject* crate = make("crate", {0, 3, 0});
  box(crate, {1, 2, 1});
  body(crate, 10);
  steps(250);
  // The box is 2 high, so its centre rests 1 above a ground whose top is at y = 0.
  EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.02f);
  EXPECT_LT(math::angle(crate->transform().rotation(), math::identity()), 0.5f);
}

// Inputs and expected outcome of one combination; falls is true just for the non-kinematic body
// with gravity on.
struct GravityCase {
  bool kinematic, useGravity, falls;
};
class GravityFlags : public PhysicsWorld, public ::testing::WithParamInterface<GravityCase> {};

TEST_P(GravityFlags, OnlyDynamicBodiesWithGravityFall) {
  GameObject* o = make("o", {0, 10, 0});
  sphere(o, 0.5f);
  Rigidbody* rb = body(o, 1, GetParam().kinematic);
  rb->useGravity = GetParam().useGravity;
  steps(50);
  float y = o->transform().position().y;
  // Fifty steps of free fall drop the body by 9.81 * 0.0004 * 1275 = 5.0, well past the limit of
  // 9. A body that must not fall is compared with its start height to within float rounding, so
  // even slow drift fails.
  if (GetParam().falls)
    EXPECT_LT(y, 9.0f);
  else
    EXPECT_FLOAT_EQ(y, 10.0f);
}
INSTANTIATE_TEST_SUITE_P(Flags, GravityFlags,
                         ::testing::Values(GravityCase{false, true, true}, GravityCase{true, true, false},
                                           GravityCase{false, false, false},
                                           GravityCase{true, false, false}));

TEST_F(PhysicsWorld, TurningKinematicMidFallHoldsTheBodyAndReleaseStartsFromRest) {
  GameObject* o = make("o", {0, 10, 0});
  sphere(o, 0.5f);
  Rigidbody* rb = body(o);
  steps(20);
  rb->isKinematic = true;
  // One step passes before the height is read, so that the switch to kinematic has reached the
  // simulation; from then on the height may not change.
  steps(1);
  float held = o->transform().position().y;
  steps(30);
  EXPECT_FLOAT_EQ(o->transform().position().y, held);
  rb->isKinematic = false;
  // Read before any further step: the fall speed of about 3.92 gained over the first 20 steps must
  // not come back when the body is released. The next step then adds just one step of gravity.
  EXPECT_NEAR(rb->velocity().y, 0, 1e-6f);
  steps(1);
  EXPECT_NEAR(rb->velocity().y, -kG * kDt, 1e-4f);
}

TEST_F(PhysicsWorld, KinematicBodyFollowsItsTransform) {
  GameObject* o = make("k", {0, 2, 0});
  box(o, {1, 1, 1});
  body(o, 1, true);
  steps(1);
  o->transform().setPosition({3, 2, 1});
  steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({3, 10, 1}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.gameObject.get(), o);
  // The box is 1 high and centred at y = 2, so a ray from above meets its top at 2.5. Hitting it
  // at x = 3, z = 1 shows that the collider followed the transform.
  EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
  EXPECT_EQ(o->transform().position(), Vec3(3, 2, 1));
}

// One force mode with the x velocity it must give a 2 kg body. The two instant modes change the
// velocity within the call, while Force and Acceleration show nothing until a step has applied
// them over its duration.
struct ForceCase {
  ForceMode mode;
  float afterCall;  // x velocity right after addForce(10, 0, 0)
  float afterStep;  // x velocity after one step
};
class ForceModes : public PhysicsWorld, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, TwoKilogramBodyGetsTheRightVelocity) {
  GameObject* o = make("o", {0, 0, 0});
  sphere(o, 0.5f);
  Rigidbody* rb = body(o, 2);
  rb->useGravity = false;
  rb->addForce({10, 0, 0}, GetParam().mode);
  EXPECT_NEAR(rb->velocity().x, GetParam().afterCall, 1e-5f);
  steps(1);
  EXPECT_NEAR(rb->velocity().x, GetParam().afterStep, 1e-5f);
  // And the body moved by that velocity over the step.
  EXPECT_NEAR(o->transform().position().x, GetParam().afterStep * kDt, 1e-5f);
}
// VelocityChange ignores mass and gives 10; Impulse divides by mass, 10 / 2 = 5; Force gives 10 /
// 2 * 0.02 = 0.1 and Acceleration 10 * 0.02 = 0.2.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ForceCase{ForceMode::VelocityChange, 10, 10},
                                           ForceCase{ForceMode::Impulse, 5, 5},
                                           ForceCase{ForceMode::Force, 0, 10.0f / 2 * kDt},
                                           ForceCase{ForceMode::Acceleration, 0, 10 * kDt}));

TEST_F(PhysicsWorld, ForcesOnKinematicBodiesAreIgnored) {
  GameObject* o = make("o", {0, 0, 0});
  sphere(o, 0.5f);
  Rigidbody* rb = body(o, 2, true);
  // VelocityChange would act at once on a dynamic body, and the velocity set next would carry it
  // 0.5 along x in five steps. A kinematic body must stay exactly where it is.
  rb->addForce({10, 0, 0}, ForceMode::VelocityChange);
  rb->setVelocity({5, 0, 0});
  steps(5);
  EXPECT_EQ(o->transform().position(), Vec3(0));
}

// The expected speed is 100 * (1 - distance), and zero from the radius outwards; at 0.25 radii
// that is 75.
struct ExplosionCase {
  float distance;  // along +x from the explosion, in radii
  float speed;     // expected speed after a velocity-change explosion of 100
  Vec3 direction;
};
class Explosions : public PhysicsWorld, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(Explosions, PushFallsOffLinearlyAndStopsAtTheRadius) {
  const float radius = 6;
  // Distance counts to the body's centre and not to its nearest face: at 1.0 radii the box's near
  // face is at 5.5, inside the radius of 6, yet the expected speed is 0.
  GameObject* o = make("car", {GetParam().distance * radius, 0, 0});
  box(o, {1, 1, 1});
  // The large mass must make no difference, since a velocity change is independent of mass.
  Rigidbody* rb = body(o, 1500);
  rb->useGravity = false;
  rb->addExplosionForce(100, {0, 0, 0}, radius, 0, ForceMode::VelocityChange);
  Vec3 v = rb->velocity();
  EXPECT_NEAR(math::length(v), GetParam().speed, 1e-3f);
  // A zero velocity has no direction to normalise, so the direction is compared just when a push
  // is expected.
  if (GetParam().speed > 0) {
    EXPECT_NEAR(math::dot(math::normalize(v), GetParam().direction), 1.0f, 1e-4f);
  }
}
INSTANTIATE_TEST_SUITE_P(Distances, Explosions,
                         ::testing::Values(ExplosionCase{0, 100, {0, 1, 0}},  // at the centre: straight up
                                           ExplosionCase{0.5f, 50, {1, 0, 0}},
                                           ExplosionCase{0.25f, 75, {1, 0, 0}},
                                           ExplosionCase{1.0f, 0, {1, 0, 0}},
                                           ExplosionCase{1.5f, 0, {1, 0, 0}}));

TEST_F(PhysicsWorld, ExplosionAsForceDependsOnMassAndStep) {
  GameObject* o = make("o", {3, 0, 0});
  sphere(o, 0.5f);
  Rigidbody* rb = body(o, 2);
  rb->useGravity = false;
  // With no mode given the push acts as a force over the step. At half the radius 350 of the 700
  // is left, which on 2 kg for 0.02 s gives 3.5.
  rb->addExplosionForce(700, {0, 0, 0}, 6);
  steps(1);
  EXPECT_NEAR(rb->velocity().x, 350.0f / 2 * kDt, 1e-4f);
}

TEST_F(PhysicsWorld, FrozenRotationKeepsABodyUprightWhenPushedOffCentre) {
  GameObject* o = make("hero", {0, 0, 0});
  capsule(o, 0.3f, 1.8f);
  Rigidbody* rb = body(o, 70);
  rb->useGravity = false;
  rb->setFreezeRotation(true);
  // The impulse acts at the top of the 1.8 high capsule, so it would tip a body that is free to
  // turn. The linear part must survive: 700 / 70 = 10 units per second, about 2 along z in ten
  // steps.
  rb->addForceAtPosition({0, 0, 700}, {0, 0.9f, 0}, ForceMode::Impulse);
  steps(10);
  EXPECT_EQ(rb->angularVelocity(), Vec3(0));
  EXPECT_LT(math::angle(o->transform().rotation(), math::identity()), 1e-3f);
  EXPECT_GT(o->transform().position().z, 0.5f);
}

TEST_F(PhysicsWorld, SettingADynamicBodysTransformMovesItAndKeepsItsVelocity) {
  GameObject* o = make("o", {0, 0, 0});
  sphere(o, 0.5f);
  Rigidbody* rb = body(o);
  rb->useGravity = false;
  rb->setVelocity({1, 0, 0});
  steps(1);
  o->transform().setPosition({10, 0, 0});
  steps(1);
  // The new position is taken over before the step integrates, so the body ends at 10 plus one
  // step of travel, 1 * 0.02.
  EXPECT_NEAR(o->transform().position().x, 10.02f, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
}

TEST_F(PhysicsWorld, KinematicMovePositionTravelsAndPushesDynamicBodies) {
  ground();
  GameObject* pusher = make("pusher", {-2, 0.5f, 0});
  box(pusher, {1, 1, 1});
  Rigidbody* k = body(pusher, 1, true);
  GameObject* crate = make("crate", {0, 0.5f, 0});
  box(crate, {1, 1, 1});
  body(crate, 1);
  steps(10);
  // The pusher advances 0.05 per step from -2 to 0.5. Its front face starts 1 short of the crate,
  // so it makes contact after about 20 steps and pushes for the rest.
  for (int i = 1; i <= 50; ++i) {
    k->movePosition({-2 + 0.05f * i, 0.5f, 0});
    steps(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, 0.5f, 1e-4f);
  // The speed of a kinematic body comes from how far it was moved in the step: 0.05 / 0.02 = 2.5.
  EXPECT_NEAR(k->velocity().x, 0.05f / kDt, 1e-2f);
  // The pusher's front face ends at x = 1, so a crate that was pushed and not passed through has
  // its centre near 1.5 or beyond.
  EXPECT_GT(crate->transform().position().x, 0.9f);
}

TEST_F(PhysicsWorld, CollidersOnChildrenMakeOneBodyWithTheirCentreOfMass) {
  GameObject* car = make("car", {0, 5, 0});
  Rigidbody* rb = body(car, 1000);
  rb->useGravity = false;
  // The colliders sit on the children while the Rigidbody is on the parent, which has no collider
  // of its own.
  GameObject* front = w.createObject("front", &car->transform());
  front->transform().setLocalPosition({0, 0, 1});
  box(front, {1, 1, 1});
  GameObject* back = w.createObject("back", &car->transform());
  back->transform().setLocalPosition({0, 0, -3});
  box(back, {1, 1, 1});
  steps(1);
  // Two equal boxes at z = 1 and z = -3 balance at (1 - 3) / 2 = -1, not at the car's own origin.
  EXPECT_NEAR(rb->worldCenterOfMass().z, -1.0f, 1e-4f);
  EXPECT_EQ(front->getComponent<Collider>()->attachedRigidbody(), rb);
  EXPECT_EQ(physics().bodyCount(), 1);
  // Both parts move with the body.
  rb->setVelocity({1, 0, 0});
  steps(10);
  EXPECT_NEAR(back->transform().position().x, 0.2f, 1e-4f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0.2f, 10, -3}, {0, -1, 0}, hit));
  // The hit names the child that holds the collider, but the rigid body of the parent it is
  // attached to.
  EXPECT_EQ(hit.gameObject.get(), back);
  EXPECT_EQ(hit.rigidbody.get(), rb);
}

TEST_F(PhysicsWorld, RemovingTheRigidbodyLeavesItsCollidersStatic) {
  GameObject* o = make("o", {0, 5, 0});
  BoxCollider* c = box(o, {1, 1, 1});
  Rigidbody* rb = body(o);
  steps(1);
  EXPECT_EQ(c->attachedRigidbody(), rb);
  w.destroy(rb);
  steps(1);
  EXPECT_EQ(c->attachedRigidbody(), nullptr);
  // The body had already fallen a little before it lost its Rigidbody, so the height to hold is
  // read here and not taken as 5.
  float y = o->transform().position().y;
  steps(20);
  EXPECT_FLOAT_EQ(o->transform().position().y, y);
  EXPECT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}));
}

TEST_F(PhysicsWorld, AddingARigidbodyLaterMakesStaticCollidersABody) {
  GameObject* o = make("o", {0, 5, 0});
  BoxCollider* c = box(o, {1, 1, 1});
  steps(5);
  EXPECT_FLOAT_EQ(o->transform().position().y, 5);
  Rigidbody* rb = body(o);
  // The collider reports its new body at once, before any step has run.
  EXPECT_EQ(c->attachedRigidbody(), rb);
  steps(10);
  // Ten steps of free fall drop it by 9.81 * 0.0004 * 55 = 0.216, to about 4.78.
  EXPECT_LT(o->transform().position().y, 4.9f);
  EXPECT_EQ(physics().bodyCount(), 1);
}

TEST_F(PhysicsWorld, CapsuleAxisCanChangeAtRunTime) {
  GameObject* heli = make("heli", {0, 0, 0});
  CapsuleCollider* c = capsule(heli, 0.5f, 4);
  steps(1);
  // The height of 4 includes the round caps, and the thickness is twice the radius, 1.
  EXPECT_NEAR(c->bounds().size().y, 4, 1e-3f);
  EXPECT_NEAR(c->bounds().size().z, 1, 1e-3f);
  // The axis is a plain field, so nothing is called when it changes; the next step has to notice
  // and rebuild the shape. The two extents then swap.
  c->axis = CapsuleAxis::Z;
  steps(1);
  EXPECT_NEAR(c->bounds().size().y, 1, 1e-3f);
  EXPECT_NEAR(c->bounds().size().z, 4, 1e-3f);
  EXPECT_TRUE(Physics::raycast({0, 0, -10}, {0, 0, 1}));
  EXPECT_FALSE(Physics::raycast({0, 3, -10}, {0, 0, 1}, 20));
}

TEST_F(PhysicsWorld, ScaleAndCentreShapeTheCollider) {
  GameObject* o = make("o", {0, 0, 0});
  o->transform().setLocalScale({2, 3, 2});
  BoxCollider* c = box(o, {1, 1, 1});
  c->center = {0, 0.5f, 0};
  steps(1);
  BoundingBox b = c->bounds();
  // Scale applies to the centre offset as well as to the size: the box is 3 high and its centre is
  // raised by 0.5 * 3 = 1.5, so it spans y from 0 to 3.
  EXPECT_NEAR(b.min.y, 0, 1e-3f);
  EXPECT_NEAR(b.max.y, 3, 1e-3f);
  EXPECT_NEAR(b.max.x, 1, 1e-3f);
  EXPECT_TRUE(c->containsPoint({0, 2.9f, 0}));
  EXPECT_FALSE(c->containsPoint({0, -0.1f, 0}));
}

TEST_F(PhysicsWorld, BallLandsOnATriangleMesh) {
  GameObject* floor = make("floor", {0, 0, 0});
  auto* mesh = add<MeshCollider>(floor);
  mesh->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
  mesh->triangles = {0, 1, 2, 0, 2, 3};
  // The ball comes down at x = z = 1, on the diagonal edge that the two triangles share, so it
  // must not slip through the seam.
  GameObject* ball = make("ball", {1, 3, 1});
  sphere(ball, 0.5f);
  body(ball);
  steps(200);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsWorld, BrokenMeshIsReportedAndIgnored) {
  GameObject* floor = make("floor", {0, 0, 0});
  auto* mesh = add<MeshCollider>(floor);
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}};
  // Index 7 points past the two vertices. The collider must be refused with a log line that names
  // its object, and leave nothing for a ray to hit.
  mesh->triangles = {0, 1, 7};
  steps(1);
  EXPECT_TRUE(Log::contains("MeshCollider on 'floor' is ignored"));
  EXPECT_FALSE(Physics::raycast({0.5f, 1, 0.1f}, {0, -1, 0}));
}

TEST_F(PhysicsWorld, LayersThatDoNotCollideLetBodiesPass) {
  const int ground_ = 9, ragdoll = 14;
  ground(ground_);
  GameObject* limb = make("limb", {0, 2, 0}, ragdoll);
  sphere(limb, 0.5f);
  body(limb);
  Physics::ignoreLayerCollision(ground_, ragdoll);
  // The pair is set in one order and asked for in the other, because the rule is symmetric.
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(ragdoll, ground_));
  steps(100);
  EXPECT_LT(limb->transform().position().y, -1.0f);
}

TEST_F(PhysicsWorld, ChangingALayerAtRunTimeChangesWhatCollides) {
  ground(9);
  GameObject* ball = make("ball", {0, 2, 0}, 0);
  sphere(ball, 0.5f);
  body(ball);
  Physics::ignoreLayerCollision(9, 14);
  steps(100);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
  // The ball is already resting on the ground when its layer changes, so the existing contact has
  // to be dropped too, not just future ones prevented.
  ball->setLayer(14);
  steps(50);
  EXPECT_LT(ball->transform().position().y, 0.0f);
}

TEST_F(PhysicsWorld, IgnoringLayersAfterContactDropsTheContact) {
  ground(9);
  GameObject* ball = make("ball", {0, 2, 0}, 0);
  sphere(ball, 0.5f);
  body(ball);
  steps(150);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
  // Here neither object changes, just the rule between their layers; the contact that holds the
  // ball up must still go.
  Physics::ignoreLayerCollision(0, 9);
  steps(50);
  EXPECT_LT(ball->transform().position().y, 0.0f);
  Physics::ignoreLayerCollision(0, 9, false);
  EXPECT_FALSE(Physics::getIgnoreLayerCollision(0, 9));
}

TEST_F(PhysicsWorld, DrawPoseInterpolatesBetweenTheLastTwoSteps) {
  GameObject* o = make("o", {0, 0, 0});
  sphere(o, 0.5f);
  Rigidbody* rb = body(o);
  rb->useGravity = false;
  rb->interpolation = RigidbodyInterpolation::Interpolate;
  rb->setVelocity({10, 0, 0});
  steps(3);
  Vec3 p;
  Quat q;
  rb->drawPose(0.5f, p, q);
  // At 10 units per second each step covers 0.2, so after three steps the body is at 0.6 and was
  // at 0.4. Halfway between is 0.5; extrapolating half a step beyond the current pose gives 0.7.
  EXPECT_NEAR(p.x, 0.5f, 1e-4f);
  EXPECT_NEAR(rb->previousPosition().x, 0.4f, 1e-4f);
  rb->interpolation = RigidbodyInterpolation::Extrapolate;
  rb->drawPose(0.5f, p, q);
  EXPECT_NEAR(p.x, 0.7f, 1e-4f);
}

// A kinematic body's previous pose is its pose of the step before, however it is moved or left standing:
// a body that stood still for steps and is then moved (by its transform, its parent or movePosition)
// draws from where it stood, and one that stops draws still from the step after.
TEST_F(PhysicsWorld, AKinematicBodysPreviousPoseIsItsPoseOfTheStepBefore) {
  GameObject* base = make("base", {0, 0, 0});
  GameObject* o = make("o", {1, 0, 0});
  o->transform().setParent(&base->transform(), false);
  sphere(o, 0.5f);
  Rigidbody* rb = body(o, 1, true);
  rb->interpolation = RigidbodyInterpolation::Interpolate;
  // Per step: how the body is moved before it, if at all (x of the new place).
  struct Move {
    const char* how;
    // Ignored for "still" entries, which have no target.
    float x;
  };
  // The plan mixes rests, moves after a rest and moves in consecutive steps. For example, the
  // first move goes from 1 to 2 and must draw at 1.5, and the rest after it must draw at 2 and no
  // longer at 1.5.
  const Move plan[] = {{"still", 0},  {"still", 0},      {"still", 0},     {"transform", 2}, {"still", 0},
                       {"still", 0},  {"parent", 3},     {"still", 0},     {"still", 0},     {"move", 5},
                       {"still", 0},  {"still", 0},      {"transform", 6}, {"transform", 7}, {"still", 0},
                       {"parent", 9}, {"transform", 10}, {"still", 0},     {"still", 0}};
  steps(1);
  float before = o->transform().position().x;
  for (size_t i = 0; i < std::size(plan); ++i) {
    const std::string how = plan[i].how;
    SCOPED_TRACE("step " + std::to_string(i) + ": " + how);
    if (how == "transform") o->transform().setPosition({plan[i].x, 0, 0});
    if (how == "parent")  // the base moves by as much as the body should
      base->transform().setPosition(base->transform().position() + Vec3(plan[i].x - before, 0, 0));
    if (how == "move") rb->movePosition({plan[i].x, 0, 0});
    steps(1);
    const float now = o->transform().position().x;
    if (how != "still") {
      EXPECT_FLOAT_EQ(now, plan[i].x);
    }
    EXPECT_FLOAT_EQ(rb->previousPosition().x, before);
    Vec3 p;
    Quat q;
    rb->drawPose(0.5f, p, q);
    EXPECT_FLOAT_EQ(p.x, 0.5f * (before + now));
    // Carried to the next round, where it is both the expected previous position and the base for
    // a parent's move: going from 7 to 9 shifts the base by 2.
    before = now;
  }
}

// A pile of boxes and balls dropped onto the ground and pushed about; returns every pose after `n` steps.
std::vector<float> runPile(int n) {
  World w;
  GameObject* g = w.createObject("ground");
  g->transform().setPosition({0, -0.5f, 0});
  // The slab is 1 high and centred at -0.5, so its top is at y = 0.
  g->addComponent<BoxCollider>()->size = {40, 1, 40};
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 30; ++i) {
    GameObject* o = w.createObject("b" + std::to_string(i));
    // Columns repeat every 5 in x and every 3 in z while each body starts 0.9 higher than the one
    // before; body 7 starts at (0, 7.3, 0). The highest starts at 27.1.
    o->transform().setPosition({(i % 5) * 0.7f - 1.4f, 1.0f + i * 0.9f, (i % 3) * 0.6f - 0.6f});
    o->transform().setEulerAngles({i * 7.0f, i * 13.0f, i * 3.0f});
    if (i % 2)
      o->addComponent<BoxCollider>()->size = {0.8f, 0.6f, 1.0f};
    else
      o->addComponent<SphereCollider>()->radius = 0.4f;
    auto* rb = o->addComponent<Rigidbody>();
    rb->mass = 1 + i % 4;
    bodies.push_back(rb);
  }
  for (int s = 0; s < n; ++s) {
    // The push comes at a fixed step and goes to body 3 alone, so both runs get it at the same
    // moment.
    if (s == 100) bodies[3]->addExplosionForce(30, {0, 0, 0}, 5, 1, ForceMode::Impulse);
    w.step(1, 0.02f);
  }
  std::vector<float> out;
  for (Rigidbody* rb : bodies) {
    Vec3 p = rb->transform().position();
    Quat q = rb->transform().rotation();
    // Seven floats per body, position first and then rotation. The caller relies on this layout
    // when it picks out heights.
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

TEST(PhysicsDeterminism, TwoRunsOfTheSameSceneEndInIdenticalPoses) {
  Log::setEcho(false);
  std::vector<float> a = runPile(300);
  std::vector<float> b = runPile(300);
  ASSERT_EQ(a.size(), b.size());
  // Compared with no tolerance. The index tells which body differs first: value 22 is 22 / 7 =
  // body 3, remainder 1, its y.
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "value " << i;
  // The pile really fell and settled on the ground.
  for (size_t i = 1; i < a.size(); i += 7) {
    EXPECT_GT(a[i], 0.0f);
    EXPECT_LT(a[i], 6.0f);
  }
}

// Static content costs nothing while it stays put, but game code can still move it: by its own
// transform, by its parent's, or by a new layer.
TEST_F(PhysicsWorld, AStaticColliderMovedByGameCodeIsSynced) {
  struct Case {
    const char* how;
    bool blocksAfter;  // still hit where it was
  };
  const Case cases[] = {{"itself", false}, {"parent", false}, {"layer", false}, {"nothing", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Each case has a world of its own beside the fixture's, and the static Physics calls below
    // have to reach this one.
    World world;
    GameObject* city = world.createObject("city");
    GameObject* wall = world.createObject("wall", &city->transform());
    wall->addComponent<BoxCollider>()->size = {2, 2, 2};
    for (int i = 0; i < 50; ++i) {  // other walls that never move
      GameObject* o = world.createObject("other", &city->transform());
      // These stand at z = 50, while the test rays start at z = -10 and are 20 long, so they
      // cannot be hit by mistake.
      o->transform().setPosition({static_cast<float>(i) * 4, 0, 50});
      o->addComponent<BoxCollider>();
      o->setStatic(true);
    }
    city->setStatic(true);
    wall->setStatic(true);
    world.step(2, 0.02f);
    PhysicsSystem& ph = world.system<PhysicsSystem>();
    EXPECT_EQ(ph.syncedColliders(), 0) << "nothing moved, nothing synced";
    ASSERT_TRUE(Physics::raycast({0, 0, -10}, {0, 0, 1}, 20));
    const std::string how = c.how;
    if (how == "itself") wall->transform().setPosition({30, 0, 0});
    if (how == "parent") city->transform().setPosition({30, 0, 0});
    // The wall stays in place here; it disappears for the ray because default queries skip this
    // layer.
    if (how == "layer") wall->setLayer(Layers::fromName("Ignore Raycast"));
    world.step(1, 0.02f);
    EXPECT_EQ(Physics::raycast({0, 0, -10}, {0, 0, 1}, 20), c.blocksAfter);
    if (how == "itself") {
      // Just the moved wall may be synchronised, not the 50 beside it. The count is checked in
      // this case alone, since moving the parent moves the others too.
      EXPECT_EQ(ph.syncedColliders(), 1);
      EXPECT_TRUE(Physics::raycast({30, 0, -10}, {0, 0, 1}, 20));
    }
  }
}

// Moved twice between two steps, in every order the game's code does it (a parent and then its child, one
// object twice with a look between): the collider is where the last move put it, and nowhere else.
TEST_F(PhysicsWorld, AChildColliderMovedTwiceBeforeAStepIsWhereTheLastMovePutIt) {
  struct Case {
    const char* how;
    bool onBody;  // the wall's parent is a kinematic body rather than static content
  };
  // In each case the wall ends at x = 30. In "child then parent" it is first put at 20 and then
  // carried along by the base's move of 10; in "parent then child" the last call sets 30 outright.
  const Case cases[] = {{"parent then child", false}, {"child then parent", false}, {"parent twice", false},
                        {"child, look, child", false}, {"parent, version, parent", false},
                        {"parent then child", true}, {"parent twice", true}, {"new parent, then it moves", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + (c.onBody ? " (on a kinematic body)" : ""));
    World world;
    GameObject* base = world.createObject("base");
    GameObject* wall = world.createObject("wall", &base->transform());
    wall->addComponent<BoxCollider>()->size = {2, 2, 2};
    GameObject* lorry = world.createObject("lorry");
    lorry->transform().setPosition({0, 0, 40});
    lorry->addComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
    if (c.onBody) {
      base->addComponent<SphereCollider>()->radius = 0.1f;
      base->addComponent<Rigidbody>()->isKinematic = true;
    } else {
      base->setStatic(true);
      wall->setStatic(true);
    }
    world.step(2, 0.02f);
    ASSERT_TRUE(Physics::raycast({0, 0, -10}, {0, 0, 1}, 20));
    Transform& baseT = base->transform();
    Transform& wallT = wall->transform();
    const std::string how = c.how;
    if (how == "parent then child") {
      baseT.setPosition({10, 0, 0});
      wallT.setPosition({30, 0, 0});
    } else if (how == "child then parent") {
      wallT.setPosition({20, 0, 0});
      baseT.setPosition({10, 0, 0});
    } else if (how == "parent twice") {
      baseT.setPosition({10, 0, 0});
      baseT.setPosition({30, 0, 0});
    } else if (how == "child, look, child") {
      wallT.setPosition({10, 0, 0});
      // Reading the position between the two moves must not hide the second move from the next
      // step. The version read further down checks the same for a move of the parent.
      EXPECT_FLOAT_EQ(wallT.position().x, 10);
      wallT.setPosition({30, 0, 0});
    } else if (how == "parent, version, parent") {
      baseT.setPosition({10, 0, 0});
      (void)wallT.version();
      baseT.setPosition({30, 0, 0});
    } else if (how == "new parent, then it moves") {
      // The wall keeps its world place when it changes parent, so the lorry's move along x takes
      // it to 30 with z still 0. Had it kept its local place, it would stand at z = 40, out of the
      // ray's reach.
      wallT.setParent(&lorry->transform());
      lorry->transform().setPosition({30, 0, 40});
    }
    world.step(1, 0.02f);
    // The wall's distance along a ray at x, or -1 if the ray does not meet it (the body's own small sphere
    // sits at the base's place).
    auto wallAt = [&](float x) {
      // All hits are searched for the wall, because a nearest hit could be the body's sphere: in
      // "parent then child" that sphere is at x = 10, where the wall must not be.
      for (const RaycastHit& h : Physics::raycastAll({x, 0, -10}, {0, 0, 1}, 20))
        if (h.gameObject == wall) return h.distance;
      return -1.0f;
    };
    EXPECT_LT(wallAt(0), 0) << "still where it was";
    EXPECT_LT(wallAt(10), 0) << "where the first move put it";
    // The ray starts at z = -10 and the wall's near face is at z = -1, hence 9.
    EXPECT_NEAR(wallAt(30), 9, 1e-3f);
  }
}

TEST_F(PhysicsWorld, ASleepingBodyCostsNothingPerStep) {
  GameObject* g = ground();
  g->setStatic(true);
  GameObject* crate = make("crate", {0, 0.5f, 0});
  box(crate, {1, 1, 1});
  Rigidbody* rb = body(crate);
  // Placed 10 away from the crate so that the two never touch and neither keeps the other awake.
  GameObject* ball = make("ball", {10, 0.5f, 0});
  sphere(ball, 0.5f);
  body(ball);
  // Both bodies must sleep before the counters are read, since one awake body would still be
  // synchronised. The limit of 600 steps keeps a body that never sleeps from hanging the test.
  for (int i = 0; i < 600 && !(rb->isSleeping() && ball->getComponent<Rigidbody>()->isSleeping()); ++i) steps(1);
  ASSERT_TRUE(rb->isSleeping());
  // Taken once the crate sleeps; an equal version later proves that the steps did not write its
  // transform, not even with the same values.
  const uint64_t version = crate->transform().version();
  const Vec3 resting = crate->transform().position();
  steps(5);
  EXPECT_EQ(physics().syncedBodies(), 0);
  EXPECT_EQ(physics().syncedColliders(), 0);
  EXPECT_EQ(crate->transform().version(), version) << "its transform is not written while it sleeps";

  // Moved by game code, it wakes, falls back to the ground and sleeps again.
  crate->transform().setPosition(resting + Vec3(0, 2, 0));
  steps(1);
  EXPECT_GE(physics().syncedBodies(), 1);
  EXPECT_FALSE(rb->isSleeping());
  // A fall of 2 takes about 32 steps, so 120 leave time to land and settle.
  steps(120);
  EXPECT_NEAR(crate->transform().position().y, resting.y, 0.05f);
  // A push through its methods wakes it too.
  for (int i = 0; i < 600 && !rb->isSleeping(); ++i) steps(1);
  // The crate has to be asleep again here, or the push below would not show that it wakes a
  // sleeping body.
  ASSERT_TRUE(rb->isSleeping());
  rb->addForce({0, 0, 300}, ForceMode::Impulse);
  steps(10);
  EXPECT_GT(crate->transform().position().z, 1.0f);
}

}  // namespace
}  // namespace sky::test
