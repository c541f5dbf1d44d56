// NavMeshAgent on a small mesh: a 40 x 40 m ground with a wall across the middle, open at both ends.
#include "platform/navigation.h"

#include <gtest/gtest.h>

namespace sky {
namespace {

// The ground's top is at y = 0. The wall spans x from -15 to 15, which leaves a 5 m opening at
// each end, so tests that walk along x = -18 or 18 have a straight run past it.
NavMeshGeometry field() {
  NavMeshGeometry g;
  g.addBox(Vec3(-20, -1, -20), Vec3(20, 0, 20), NavArea::Sidewalk);
  g.addBox(Vec3(-15, 0, -0.5f), Vec3(15, 3, 0.5f), NavArea::None);  // the wall
  return g;
}

// Tests the footprint only, ignoring height; points exactly on a face count as outside.
bool insideWall(const Vec3& p) { return std::abs(p.x) < 15 && std::abs(p.z) < 0.5f; }

// One mesh is built for the whole suite and shared by its tests, while each test gets a fresh
// World and so starts with no agents. Tests must therefore leave the mesh unchanged.
class NavAgentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NavMeshBuildSettings s;
    s.tileSize = 64;
    mesh_ = NavMeshData::build(field(), s);
    ASSERT_TRUE(mesh_);
  }
  static void TearDownTestSuite() { mesh_.reset(); }
  void SetUp() override {
    Log::setEcho(false);
    nav_ = &world_.system<NavigationSystem>();
    // Set before any agent is spawned, so that a new agent is on the mesh at once.
    // AgentMadeBeforeTheMeshJoinsWhenItArrives covers the opposite order.
    nav_->setNavMesh(mesh_);
  }

  NavMeshAgent* spawn(const Vec3& at, float speed = 4) {
    GameObject* o = world_.createObject("Walker");
    // The object is placed before the agent is added, so that the agent starts from this spot and
    // not from the object's initial position.
    o->transform().setPosition(at);
    auto* a = o->addComponent<NavMeshAgent>();
    a->speed = speed;
    a->acceleration = 20;
    a->radius = 0.4f;
    return a;
  }
  // Steps frames until `done` or `seconds` of game time; returns the time taken (or -1).
  template <class F>
  float runUntil(F done, float seconds) {
    const float dt = 1.0f / 30.0f;
    for (float t = 0; t < seconds; t += dt) {
      world_.step(1, dt);
      // The condition is tested after each step, so success returns at least one frame's time.
      // That keeps it above zero, and callers can tell it from the -1 of a timeout with a plain t
      // > 0.
      if (done()) return t + dt;
    }
    return -1;
  }

  static std::shared_ptr<NavMeshData> mesh_;
  World world_;
  // Points into world_, which owns the system.
  NavigationSystem* nav_ = nullptr;
};
std::shared_ptr<NavMeshData> NavAgentTest::mesh_;

TEST_F(NavAgentTest, WalksAroundTheWallToItsDestinationInTime) {
  NavMeshAgent* a = spawn(Vec3(0, 0, -10));
  ASSERT_TRUE(a->isOnNavMesh());
  const Vec3 goal(0, 0, 10);
  ASSERT_TRUE(a->setDestination(goal));
  // Acceptance of the destination does not mean a path exists yet; the search is still outstanding
  // until the world steps.
  EXPECT_TRUE(a->pathPending());
  NavMeshPath path;
  ASSERT_TRUE(nav_->calculatePath(Vec3(0, 0, -10), goal, kNavAllAreas, path));
  // Time at full speed plus 30 percent and one second for starting, turning and braking. A 36 m
  // path at 4 m/s would get 36 / 4 * 1.3 + 1 = 12.7 s.
  const float allowed = path.length() / a->speed * 1.3f + 1.0f;
  bool crossed = false;
  float t = runUntil(
      [&] {
        Vec3 p = a->transform().position();
        EXPECT_FALSE(insideWall(p)) << p.x << "," << p.z;
        // Remembered across frames, because the agent is back near x = 0 when it arrives and its
        // final position says nothing of the detour.
        crossed = crossed || std::abs(p.x) > 14.5f;
        return math::distance(p, goal) < 0.5f;
      },
      allowed);
  EXPECT_GT(t, 0) << "still " << math::distance(a->transform().position(), goal) << " m away after " << allowed
                  << " s";
  EXPECT_TRUE(crossed) << "the agent never went round the end of the wall";
  EXPECT_FALSE(a->pathPending());
  EXPECT_LT(a->remainingDistance(), 0.6f);
}

TEST_F(NavAgentTest, ChaserReAimingEveryFrameStillArrives) {
  NavMeshAgent* a = spawn(Vec3(0, 0, -10));
  const Vec3 hero(0, 0, 10);
  float t = runUntil(
      [&] {
        // Asking again for the same goal must not keep restarting the search or the walk, or the
        // agent would never get there.
        a->setDestination(hero);  // as a chasing enemy does every frame
        return math::distance(a->transform().position(), hero) < 0.5f;
      },
      20);
  EXPECT_GT(t, 0);
  // A moving target: the agent keeps following it.
  Vec3 target(-18, 0, 10);
  t = runUntil(
      [&] {
        // At 30 frames a second this is 1.5 m/s, well below the agent's 4 m/s, so it can catch up.
        // Over the full 20 s the target moves 30 m, from z = 10 to the field's edge at -20.
        target.z -= 0.05f;
        a->setDestination(target);
        return math::distance(a->transform().position(), target) < 1.0f;
      },
      20);
  EXPECT_GT(t, 0);
}

TEST_F(NavAgentTest, RemainingDistanceFollowsThePath) {
  NavMeshAgent* a = spawn(Vec3(0, 0, -10));
  a->setDestination(Vec3(0, 0, 10));
  // Infinity rather than 0 keeps an arrival check such as "remaining < 0.5" from passing before
  // the path is known.
  EXPECT_EQ(a->remainingDistance(), math::kInfinity);  // pending
  world_.step(2);
  ASSERT_FALSE(a->pathPending());
  EXPECT_TRUE(a->hasPath());
  float first = a->remainingDistance();
  EXPECT_GT(first, 30.0f);  // round the wall, not the 20 m straight line
  world_.step(30);
  EXPECT_LT(a->remainingDistance(), first - 2.0f);
}

TEST_F(NavAgentTest, RemainingDistanceAboveAnswersAsTheDistanceAlongThePathDoes) {
  NavMeshAgent* a = spawn(Vec3(0, 0, -10));
  EXPECT_FALSE(a->remainingDistanceAbove(0.5f)) << "no destination";
  a->setDestination(Vec3(0, 0, 10));
  // Pending counts as infinitely far here too, so even a limit longer than any route on this field
  // is exceeded.
  EXPECT_TRUE(a->remainingDistanceAbove(1000.0f)) << "pending";
  world_.step(2);
  ASSERT_TRUE(a->hasPath());
  const float along = a->remainingDistance();
  ASSERT_GT(along, 30.0f);  // round the wall; the straight line is 20 m
  // Below the straight line, between it and the path, and beyond the path.
  for (float d : {5.0f, 19.0f, 25.0f, along - 0.5f, along + 0.5f, 60.0f}) {
    SCOPED_TRACE(d);
    // The world is not stepped inside the loop, so both calls describe the same moment. The limits
    // half a metre either side of the path length check the answer close to where it changes.
    EXPECT_EQ(a->remainingDistanceAbove(d), a->remainingDistance() > d);
  }
  EXPECT_TRUE(a->remainingDistanceAbove(25.0f)) << "the path, not the straight line, is what counts";
  EXPECT_FALSE(a->remainingDistanceAbove(along + 0.5f));
}

TEST_F(NavAgentTest, StopAndResumeKeepThePath) {
  NavMeshAgent* a = spawn(Vec3(-18, 0, -10));
  a->setDestination(Vec3(-18, 0, 10));
  world_.step(20);
  a->isStopped = true;
  world_.step(20);  // brakes to a halt
  // Taken after the braking frames; measured from the moment of stopping, the slide to a halt
  // would count as movement.
  Vec3 held = a->transform().position();
  world_.step(20);
  EXPECT_LT(math::distance(held, a->transform().position()), 0.05f);
  EXPECT_TRUE(a->hasPath());
  a->isStopped = false;
  // No new destination is given: clearing the flag alone has to set the agent going along the path
  // it kept.
  float t = runUntil([&] { return math::distance(a->transform().position(), Vec3(-18, 0, 10)) < 0.5f; }, 15);
  EXPECT_GT(t, 0);
}

TEST_F(NavAgentTest, StoppingDistanceEndsTheWalkShortOfTheGoal) {
  NavMeshAgent* a = spawn(Vec3(-18, 0, -15));
  a->stoppingDistance = 5;
  a->setDestination(Vec3(-18, 0, 15));
  // The walk is 30 - 5 = 25 m, a little over 6 s at 4 m/s, so these 450 frames leave ample time to
  // come to rest.
  world_.step(30 * 15);
  float left = math::distance(a->transform().position(), Vec3(-18, 0, 15));
  EXPECT_GT(left, 4.0f);
  EXPECT_LT(left, 6.5f);
  // Low speed shows that the agent has settled in the band around 5 m and is not merely passing
  // through it.
  EXPECT_LT(math::length(a->velocity()), 0.1f);
}

TEST_F(NavAgentTest, DisabledAgentLeavesTheCrowdAndDoesNotMove) {
  NavMeshAgent* a = spawn(Vec3(-18, 0, -10));
  EXPECT_EQ(nav_->agentCount(), 1);
  a->setDestination(Vec3(-18, 0, 10));
  a->setEnabled(false);
  // Disabling takes the agent out immediately, with no step in between.
  EXPECT_EQ(nav_->agentCount(), 0);
  Vec3 at = a->transform().position();
  world_.step(30);
  // Exact equality is meant: nothing may write the position of a disabled agent, not even a
  // rounding change.
  EXPECT_EQ(a->transform().position(), at);
  a->setEnabled(true);  // back in the crowd, still heading for its destination
  EXPECT_EQ(nav_->agentCount(), 1);
  world_.step(30);
  EXPECT_GT(a->transform().position().z, at.z + 1);
}

TEST_F(NavAgentTest, DestroyedAgentIsRemoved) {
  NavMeshAgent* a = spawn(Vec3(-18, 0, -10));
  spawn(Vec3(18, 0, -10));
  EXPECT_EQ(nav_->agentCount(), 2);
  world_.destroy(&a->gameObject());
  // The count is read only after stepping, so this test does not require destruction to take
  // effect at once.
  world_.step(2);
  EXPECT_EQ(nav_->agentCount(), 1);
}

TEST_F(NavAgentTest, PositionAndRotationUpdatesCanBeSwitchedOff) {
  NavMeshAgent* a = spawn(Vec3(-18, 0, -10));
  a->updatePosition = false;
  a->setDestination(Vec3(-18, 0, 10));
  world_.step(30);
  EXPECT_NEAR(a->transform().position().z, -10, 0.01f);  // the object stays put
  // The agent's simulated position and the object's transform are separate; with the update off,
  // only the first advances, and the caller may read it from nextPosition.
  EXPECT_GT(a->nextPosition().z, -9);                   // while the agent walks on

  NavMeshAgent* b = spawn(Vec3(18, 0, -10));
  b->updateRotation = false;
  b->setDestination(Vec3(18, 0, 10));
  world_.step(30);
  EXPECT_GT(b->transform().position().z, -9);
  EXPECT_NEAR(math::angle(b->transform().rotation(), math::identity()), 0, 0.01f);

  NavMeshAgent* c = spawn(Vec3(10, 0, -10));
  // The object starts facing +z, a quarter turn from east. At 720 degrees a second that takes 90 /
  // 720 = 0.125 s, so the turn is over long before the 9 m walk ends.
  c->angularSpeed = 720;
  c->setDestination(Vec3(19, 0, -10));  // due east
  world_.step(20);
  // A dot product above 0.9 means within about 26 degrees of due east.
  EXPECT_GT(math::dot(c->transform().forward(), Vec3(1, 0, 0)), 0.9f);
}

TEST_F(NavAgentTest, MovedObjectTakesItsAgentAlong) {
  NavMeshAgent* a = spawn(Vec3(-18, 0, -10));
  // Lets the agent settle at its first place, so that the next step has to notice that the
  // transform was changed from outside.
  world_.step(1);
  a->transform().setPosition(Vec3(10, 0, 10));  // a teleport by someone else
  world_.step(1);
  EXPECT_LT(math::distance(a->nextPosition(), Vec3(10, 0, 10)), 0.3f);
  ASSERT_TRUE(a->warp(Vec3(-10, 0, 15)));
  // Checked without a step: warp moves the object itself at once, unlike the teleport above, which
  // the agent picks up in the following frame.
  EXPECT_LT(math::distance(a->transform().position(), Vec3(-10, 0, 15)), 0.3f);
}

TEST_F(NavAgentTest, DestinationOffTheMeshIsRefused) {
  NavMeshAgent* a = spawn(Vec3(-18, 0, -10));
  EXPECT_FALSE(a->setDestination(Vec3(200, 0, 200)));
  world_.step(5);
  // A refused destination leaves neither a path nor a drift towards the nearest edge.
  EXPECT_FALSE(a->hasPath());
  EXPECT_LT(math::distance(a->transform().position(), Vec3(-18, 0, -10)), 0.3f);
}

// An agent looks for its destination's mesh point within four times its radius (at least 2 m): a point
// 3.5 m beyond the field's edge is near enough for a wide agent and not for a narrow one, whichever asks
// first.
TEST_F(NavAgentTest, AWideAgentTakesADestinationFartherOffTheMeshThanANarrowOne) {
  const Vec3 beyond(23.5f, 0, 5);
  // Both agents ask about the same point, so an answer found for one reach must not be handed to
  // the other. Four times the radius is 4 m for the wide agent; for the narrow one it is 1.6 m,
  // raised to 2 m.
  for (bool wideFirst : {true, false}) {
    SCOPED_TRACE(wideFirst ? "the wide one asks first" : "the narrow one asks first");
    NavMeshAgent* narrow = spawn(Vec3(-18, 0, 10));
    NavMeshAgent* wide = spawn(Vec3(-18, 0, 14));
    wide->radius = 1;
    world_.step(1);
    ASSERT_TRUE(narrow->isOnNavMesh() && wide->isOnNavMesh());
    bool narrowTook = false, wideTook = false;
    if (wideFirst) wideTook = wide->setDestination(beyond);
    narrowTook = narrow->setDestination(beyond);
    if (!wideFirst) wideTook = wide->setDestination(beyond);
    EXPECT_TRUE(wideTook);
    EXPECT_FALSE(narrowTook);
    // Both are removed before the next round, which spawns at the same two places.
    world_.destroy(&narrow->gameObject());
    world_.destroy(&wide->gameObject());
    world_.step(1);
  }
}

TEST_F(NavAgentTest, AgentMadeBeforeTheMeshJoinsWhenItArrives) {
  // A separate world is used because the fixture's already has its mesh.
  World w;
  GameObject* o = w.createObject("Early");
  o->transform().setPosition(Vec3(-18, 0, -10));
  auto* a = o->addComponent<NavMeshAgent>();
  EXPECT_FALSE(a->isOnNavMesh());
  // False means only that no path can be sought yet; the destination is remembered, and no second
  // call is made once the mesh arrives.
  EXPECT_FALSE(a->setDestination(Vec3(-18, 0, 10)));  // kept for later
  w.system<NavigationSystem>().setNavMesh(mesh_);
  w.step(30 * 8);
  EXPECT_LT(math::distance(o->transform().position(), Vec3(-18, 0, 10)), 0.5f);
}

TEST_F(NavAgentTest, AgentsPassingEachOtherDoNotOverlap) {
  NavMeshAgent* a = spawn(Vec3(-18, 0, -12), 3);
  // Each agent starts on the other's goal, on the same line, so they meet head-on and must step
  // aside.
  NavMeshAgent* b = spawn(Vec3(-18, 0, -2), 3);
  a->setDestination(Vec3(-18, 0, -2));
  b->setDestination(Vec3(-18, 0, -12));
  float closest = 1e9f;
  for (int i = 0; i < 30 * 8; ++i) {
    world_.step(1);
    // Sampled every frame, since an overlap in passing would last only a moment and be gone by the
    // end.
    closest = std::min(closest, math::distance(a->transform().position(), b->transform().position()));
  }
  EXPECT_GT(closest, 0.6f);  // two 0.4 m radii, with a little give
  EXPECT_LT(math::distance(a->transform().position(), Vec3(-18, 0, -2)), 1.0f);
  EXPECT_LT(math::distance(b->transform().position(), Vec3(-18, 0, -12)), 1.0f);
}

TEST_F(NavAgentTest, PausedTimeHoldsAgents) {
  NavMeshAgent* a = spawn(Vec3(-18, 0, -10));
  a->setDestination(Vec3(-18, 0, 10));
  world_.step(10);
  Time::setTimeScale(0);
  Vec3 at = a->transform().position();
  world_.step(30);
  EXPECT_EQ(a->transform().position(), at);
  // The time scale is static, not part of world_, so it has to be put back or later tests would
  // run with time standing still.
  Time::setTimeScale(1);
  world_.step(10);
  EXPECT_GT(a->transform().position().z, at.z);
}

TEST_F(NavAgentTest, ManyAgentsGrowTheCrowd) {
  std::vector<NavMeshAgent*> agents;
  // Five rows of 30, 1.3 m apart: x runs from -19 to 18.7 and z from -19 to -13.8. All of them
  // thus start short of the z = -10 line that counts as having moved below.
  for (int i = 0; i < 150; ++i) agents.push_back(spawn(Vec3(-19 + (i % 30) * 1.3f, 0, -19 + (i / 30) * 1.3f), 2));
  EXPECT_EQ(nav_->agentCount(), 150);
  // Each keeps its own x, so those in the middle columns have to go round the wall while the outer
  // ones can walk straight.
  for (NavMeshAgent* a : agents) a->setDestination(Vec3(a->transform().position().x, 0, 15));
  world_.step(30 * 8);
  int moved = 0, withPath = 0;
  for (NavMeshAgent* a : agents) {
    moved += a->transform().position().z > -10 ? 1 : 0;
    withPath += a->hasPath() && !a->pathPending() ? 1 : 0;
  }
  EXPECT_EQ(withPath, 150);
  // Every agent must have a path, but up to 29 may still be held up in the crowd.
  EXPECT_GT(moved, 120);
}

}  // namespace
}  // namespace sky
