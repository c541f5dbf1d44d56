// The helicopter's flight physics on a real Bullet body: hover, climb, landing, engine spool and the
// movement modes' manager.
#include "platform/input.h"
#include "platform/kits/helicopter/behaviour_manager.h"
#include "platform/kits/helicopter/helicopter.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sky {
namespace {

// A two-tonne helicopter over flat ground with its top at y = 0. The controls are plain fields of
// the flight component: a test sets them and steps the world, and they hold until set again.
class FlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    GameObject* ground = world.createObject("ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {400, 1, 400};

    heli = world.createObject("heli");
    // The skids are centred 0.1 m up and are 0.2 m high, so their undersides are level with the
    // helicopter's origin. It starts 5 cm above the ground and settles during the steps at the
    // end.
    heli->transform().setPosition({0, 0.05f, 0});
    rb = heli->addComponent<Rigidbody>();
    rb->mass = 2000;
    rb->drag = 0.3f;
    rb->angularDrag = 2;
    auto* body = heli->addComponent<BoxCollider>();
    body->size = {2, 1.5f, 6};
    // The hull's underside is at 1.2 - 0.75 = 0.45 m, well clear of the ground, so the skids carry
    // the machine.
    body->center = {0, 1.2f, 0};
    for (float x : {-1.0f, 1.0f}) {
      GameObject* skid = world.createObject("skid", &heli->transform());
      skid->transform().setLocalPosition({x, 0.1f, 0});
      skid->addComponent<BoxCollider>()->size = {0.2f, 0.2f, 3};
    }
    flight = heli->addComponent<HelicopterFlight>();
    world.step(10, 0.02f);
  }
  void TearDown() override { Input::reset(); }

  float height() const { return heli->transform().position().y; }
  // Engine on, full collective until it is `h` metres up, then neutral.
  void climbTo(float h) {
    flight->engineOn = true;
    flight->collective = 1;
    // The count limits the climb to 60 seconds of world time, so a machine that cannot rise makes
    // the test fail instead of hang.
    for (int i = 0; i < 3000 && height() < h; ++i) world.step(1, 0.02f);
    flight->collective = 0;
  }

  World world;
  GameObject* heli = nullptr;
  Rigidbody* rb = nullptr;
  HelicopterFlight* flight = nullptr;
};

TEST_F(FlightTest, StaysOnTheGroundUntilTheRotorIsUpToSpeed) {
  flight->collective = 1;
  world.advance(2, 0.02f);  // engine off: no lift at all
  EXPECT_LT(height(), 0.2f);
  EXPECT_EQ(flight->engineValue(), 0);
  flight->engineOn = true;
  world.advance(0.6f, 0.02f);  // a fifth of the spool: thrust is far below the weight
  EXPECT_LT(height(), 0.2f);
  // With the 0.6 seconds before, this is well past the three seconds of spooling, which leaves
  // time to climb past 5 m.
  world.advance(4, 0.02f);
  EXPECT_NEAR(flight->engineValue(), 1, 1e-4f);
  EXPECT_GT(height(), 5);
}

TEST_F(FlightTest, FullCollectiveClimbsAtItsClimbRate) {
  // Starting high up with the rotor already at speed keeps the spooling out of the measured climb.
  climbTo(20);
  flight->collective = 1;
  float h0 = height();
  world.advance(3, 0.02f);
  // The mean over three seconds. With a maxClimbSpeed of 10, for example, anything between 8 and
  // 11 would pass.
  float rate = (height() - h0) / 3;
  EXPECT_GT(rate, flight->maxClimbSpeed * 0.8f);
  EXPECT_LT(rate, flight->maxClimbSpeed * 1.1f);
}

TEST_F(FlightTest, HoverHoldsItsHeightWithinHalfAMetreForTenSeconds) {
  climbTo(30);
  world.advance(2, 0.02f);  // let the climb settle
  float h0 = height();
  float lo = h0, hi = h0;
  for (int i = 0; i < 500; ++i) {
    world.step(1, 0.02f);
    // Lowest and highest points are tracked over all 500 steps. Comparing the heights at the start
    // and end would miss a swing in between.
    lo = std::min(lo, height());
    hi = std::max(hi, height());
  }
  EXPECT_LT(hi - h0, 0.5f);
  EXPECT_LT(h0 - lo, 0.5f);
  // Hovering also means not drifting off sideways.
  EXPECT_LT(std::fabs(rb->velocity().x) + std::fabs(rb->velocity().z), 0.2f);
}

TEST_F(FlightTest, LandsOnItsSkidsWithoutBouncing) {
  climbTo(25);
  flight->collective = -1;  // full down all the way
  float maxDescent = 0;
  bool touched = false;
  float highestAfterTouch = 0;
  for (int i = 0; i < 1500; ++i) {
    world.step(1, 0.02f);
    // The first step with ground contact fixes the touch-down speed, with the sign turned so that
    // sinking is positive. From then on the greatest gap to the ground is kept, which would reveal
    // a bounce.
    if (!touched && flight->grounded()) {
      touched = true;
      maxDescent = -rb->velocity().y;
    }
    if (touched) highestAfterTouch = std::max(highestAfterTouch, flight->groundDistance());
  }
  // An assertion, because without a touch-down both recorded values would still be 0 and pass the
  // checks below.
  ASSERT_TRUE(touched);
  EXPECT_LT(maxDescent, 2.0f);           // the flare slowed the touch-down
  EXPECT_LT(highestAfterTouch, 0.3f);    // and it stayed down
  EXPECT_LT(height(), 0.3f);
  EXPECT_GT(heli->transform().up().y, 0.99f);  // standing level on both skids
}

TEST_F(FlightTest, CyclicFliesForwardAndPedalsTurn) {
  climbTo(20);
  world.advance(2, 0.02f);
  float h0 = height();
  flight->pitch = 1;
  world.advance(4, 0.02f);
  EXPECT_GT(heli->transform().position().z, 10);  // forward is +z at heading 0
  EXPECT_NEAR(height(), h0, 1.5f);                // the collective still holds the height
  flight->pitch = 0;
  flight->yaw = 1;
  // 1.5 s at that rate is 90 degrees. The second that follows with the pedals neutral lets the
  // turn die out before the heading is read.
  world.advance(1.5f, 0.02f);  // 60 degrees a second
  flight->yaw = 0;
  world.advance(1, 0.02f);
  float heading = math::eulerAngles(heli->transform().rotation()).y;
  EXPECT_NEAR(heading, 90, 10);
}

// A movement mode that does nothing but record: how many physics steps it was given, and the code
// of the mode it took over from, with -1 until that happens.
class TestMovementMode : public GenericBehaviour {
  SKY_TYPE(TestMovementMode, GenericBehaviour)
  int steps = 0;
  int tookOverFrom = -1;
  void localFixedUpdate() override { ++steps; }
  void onTakeOver(int previous) override { tookOverFrom = previous; }
};
void TestMovementMode::reflect(Reflector<TestMovementMode>&) {}
SKY_REGISTER(TestMovementMode)

TEST(BehaviourManagerTest, CurrentModeGetsTheStepsAndTheDefaultTakesBackOver) {
  Log::setEcho(false);
  Input::reset();
  World world;
  GameObject* o = world.createObject("body");
  auto* m = o->addComponent<BehaviourManager>();
  auto* walk = o->addComponent<TestMovementMode>();
  auto* fly = o->addComponent<TestMovementMode>();
  // The code returned is how a mode is named in the later calls. Two modes of the same class get
  // different ones.
  int walkCode = m->subscribeBehaviour(*walk);
  int flyCode = m->subscribeBehaviour(*fly);
  EXPECT_NE(walkCode, flyCode);
  EXPECT_EQ(m->subscribeBehaviour(*walk), walkCode);  // subscribing twice keeps the code
  m->registerDefaultBehaviour(walkCode);
  // No mode has been requested yet, so all five steps go to the default.
  world.step(5, 0.02f);
  EXPECT_EQ(walk->steps, 5);
  EXPECT_EQ(fly->steps, 0);

  // Puts the flight mode in charge over the default, and it is told whose place it takes.
  m->registerBehaviour(flyCode);
  EXPECT_TRUE(m->isCurrentBehaviour(flyCode));
  EXPECT_EQ(fly->tookOverFrom, walkCode);
  world.step(3, 0.02f);
  EXPECT_EQ(fly->steps, 3);

  // While the lock is held, a request for another mode leaves the current one in charge.
  m->lockTempBehaviour(flyCode);
  m->registerBehaviour(walkCode);  // refused while the flight holds the lock
  EXPECT_TRUE(m->isCurrentBehaviour(flyCode));
  m->unlockTempBehaviour(flyCode);
  // With the flight mode withdrawn the default takes over again, without being requested anew.
  m->unregisterBehaviour(flyCode);
  EXPECT_TRUE(m->isCurrentBehaviour(walkCode));
  world.step(2, 0.02f);
  // 5 + 2 = 7: the walking mode got nothing during the three steps of flight, and the flight mode
  // still has its 3.
  EXPECT_EQ(walk->steps, 7);
  EXPECT_EQ(fly->steps, 3);

  Input::setAxis(Input::Source::Script, "Vertical", 0.5f);
  // The manager takes up the stick during a step, so one has to run before its values are read.
  world.step(1, 0.02f);
  EXPECT_TRUE(m->isMoving());
  EXPECT_FLOAT_EQ(m->getV(), 0.5f);
  Input::reset();
}

}  // namespace
}  // namespace sky
