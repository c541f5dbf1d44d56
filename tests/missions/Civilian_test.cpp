/*
 * Plays the Civilian component through short simulated scenes, first as a waiting passenger or
 * garbage pile, then as a startled pedestrian. A test builds its objects, lets world time pass
 * with step or advance, and reads back components, canvas texts, coins and the job clock. The job
 * tests share state outside the fixture: tmpRand chooses the time allowed, and
 * GameConstants::activePassenger refers first to the waiting passenger and after boarding to the
 * drop-off point. tmpRand must therefore be set before boarding happens. Ref handles are used
 * where an object is expected to vanish during the test.
 */
#include "MissionWorld.h"
#include "platform/kits/traffic/path_walker.h"
#include "platform/scene/data/scene_data.h"

namespace sky::testing {
namespace {

class CivilianTest : public MissionTest {
 protected:
  // A taxi passenger waiting at `at`, to be taken to a drop-off location at (50, 0, 0).
  Civilian* passengerAt(const Vec3& at) {
    // Kept in the fixture because the tests hide and show this object to see when the passenger
    // reacts. A further call makes a new location and dest then refers to that one.
    dest = world.createObject("DropOffLocation");
    dest->transform().setPosition({50, 0, 0});
    GameObject* p = Templates::spawn("TestPassenger", at, Quat(1, 0, 0, 0));
    auto* c = p->getComponent<Civilian>();
    c->passengerDest = dest;
    GameConstants::activePassenger = p;
    return c;
  }
  GameObject* dest = nullptr;
};

TEST_F(CivilianTest, APassengerWalksUpToTheCarThatCameAndBoardsOnTouchingIt) {
  GameObject* taxi = car({0, 0, -8});
  auto* body = taxi->getComponent<Rigidbody>();
  body->isKinematic = false;  // a driven car is a simulated body
  body->mass = 1200;
  // An index outside 7 to 10 gives 150 seconds at boarding, which the time checks at the end rely
  // on.
  gpm().tmpRand = 2;
  Civilian* c = passengerAt({0, 0, 0});
  GameObject* p = &c->gameObject();
  // The raw pointer p must not be used after boarding destroys the passenger; this handle turns
  // false instead.
  Ref<GameObject> passenger = p;
  // Hidden first, so that finding it active later proves the passenger switched it on.
  dest->setActive(false);
  world.step(2);
  EXPECT_TRUE(c->taxiFound);
  EXPECT_EQ(gpm().arrow->getComponent<MyLookAt>()->target.get(), p);  // the arrow points at the passenger
  world.advance(0.6f);
  EXPECT_TRUE(dest->activeSelf());  // the drop-off location's marker shows once the car is noticed

  world.advance(1);
  ASSERT_TRUE(passenger);
  EXPECT_TRUE(p->getComponent<Animator>()->getBool("walk"));
  EXPECT_LT(p->transform().position().z, -0.8f);  // on its way to the car
  // Boarding happens within these 6 seconds, so a clock restarted at 150 can have lost about 6 at
  // most and must still read above 140.
  world.advance(6);
  EXPECT_FALSE(passenger);  // it got in
  EXPECT_EQ(text("Canvas/JobText"), "Drop the Passenger to the Destination!");
  EXPECT_TRUE(shown("Canvas/JobText"));
  EXPECT_GT(gpm().jobTime->timeLeft, 140);  // restarted at boarding, a few seconds ago
  EXPECT_LE(gpm().jobTime->timeLeft, 150);
  // Boarding replaces the passenger here with a new object that carries a MissionDestination and
  // stands where dest is.
  GameObject* point = GameConstants::activePassenger.get();
  ASSERT_NE(point, nullptr);
  EXPECT_NE(point->getComponent<MissionDestination>(), nullptr);
  EXPECT_NEAR(math::distance(point->transform().position(), {50, 0, 0}), 0, 1e-3f);
}

TEST_F(CivilianTest, APassengerBeyondFifteenMetresStandsWhereItIs) {
  GameObject* taxi = car({0, 0, -9});
  Civilian* c = passengerAt({0, 0, 0});
  world.step(2);
  ASSERT_TRUE(c->taxiFound);
  // The passenger has already noticed the car at 9 m, so this checks that being noticed is not
  // enough: at 40 m it must not follow.
  taxi->transform().setPosition({0, 0, -40});  // drove away again
  // The first 2 seconds let any walking already begun come to rest; the position is sampled after
  // that and compared 2 seconds later.
  world.advance(2);
  const Vec3 stood = c->transform().position();
  world.advance(2);
  EXPECT_LT(math::distance(c->transform().position(), stood), 0.05f);
  EXPECT_FALSE(c->gameObject().getComponent<Animator>()->getBool("walk"));
}

TEST_F(CivilianTest, APassengerNoticesTheHeroOnlyOnce) {
  GameObject* taxi = car({0, 0, -9});
  Civilian* c = passengerAt({0, 0, 0});
  // With its agent on, the passenger would walk to the taxi and board, and be gone before the
  // second approach.
  c->gameObject().getComponent<NavMeshAgent>()->setEnabled(false);  // it stays put for this test
  dest->setActive(false);
  world.advance(0.7f);
  EXPECT_TRUE(dest->activeSelf());
  // Hidden again by hand, so that a second reaction to the returning car would show as an active
  // marker. The car leaves to 30 m and comes back to the same 9 m that triggered the first one.
  dest->setActive(false);
  taxi->transform().setPosition({0, 0, -30});
  world.step(3);
  taxi->transform().setPosition({0, 0, -9});
  world.advance(1);
  EXPECT_FALSE(dest->activeSelf());  // no second startMove
}

TEST_F(CivilianTest, TheRideFromPickUpsSevenToTenGetsThreeHundredSecondsOthersOneHundredFifty) {
  const struct {
    int index;
    // The rows sit on both sides of each limit: 6 and 7 at the lower end, 10 and 11 at the upper.
    float seconds;
  } cases[] = {{0, 150}, {6, 150}, {7, 300}, {8, 300}, {10, 300}, {11, 150}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.index);
    // 20 is neither of the expected results, so a reading of 150 or 300 can only come from a
    // restart by dropPassenger.
    gpm().jobTime->startTimer(20);  // whatever was left of the way to the pick-up
    gpm().tmpRand = k.index;
    Civilian* c = passengerAt({0, 0, 0});
    c->dropPassenger();
    EXPECT_NEAR(gpm().jobTime->timeLeft, k.seconds, 0.1f);
    // Removes this round's passenger, and the step lets the removal settle before the next one is
    // spawned at the same spot.
    world.destroy(&c->gameObject());
    world.step(1);
  }
}

TEST_F(CivilianTest, DrivingIntoGarbageLoadsItAndItsDropOffPaysOnceAndEndsTheRun) {
  GameObject* dump = world.createObject("Dump");
  dump->transform().setPosition({0, 0, 30});
  GameObject* pile = Templates::spawn("TestGarbage", {0, 0, 10}, Quat(1, 0, 0, 0));
  pile->getComponent<Civilian>()->passengerDest = dump;
  Ref<GameObject> pileRef = pile;
  gpm().tmpRand = 9;
  GameObject* truck = car({0, 0, 0});
  // 6 m/s for 1.5 s is 9 m, enough for the truck's body to touch the pile at z = 10.
  drive(truck, {0, 0, 1}, 6, 1.5f);
  EXPECT_FALSE(pileRef);
  EXPECT_EQ(text("Canvas/JobText"), "Take the Garbage to the Dump!");
  EXPECT_NEAR(gpm().jobTime->timeLeft, 300, 1);
  ASSERT_TRUE(GameConstants::activePassenger);
  const int before = coins();
  // 25 m further takes the truck from z = 9 to about z = 34, past the dump at z = 30. The two
  // later drives cover the same stretch backwards and forwards, so the point would pay again if it
  // were still armed.
  drive(truck, {0, 0, 1}, 10, 2.5f);  // through the dump's point
  EXPECT_EQ(coins(), before + 300);
  EXPECT_TRUE(gpm().jobTime->stop);  // no game over after a finished run
  // A finished garbage run queues no following garbage job.
  EXPECT_FALSE(gpm().isInvoking("garbageMission"));
  drive(truck, {0, 0, -1}, 10, 2.5f);  // and back through it
  drive(truck, {0, 0, 1}, 10, 2.5f);
  EXPECT_EQ(coins(), before + 300);
}

TEST_F(CivilianTest, TheCitysTaxiPassengerBoardsAndGetsOutAtTheDropOffItMade) {
  scenedata::installProviders();  // the game's own templates from data/templates
  GameObject* taxi = car({0, 0, -8});
  auto* body = taxi->getComponent<Rigidbody>();
  body->isKinematic = false;
  body->mass = 1200;
  GameObject* stop = world.createObject("Drop-off 3");
  stop->transform().setPosition({0, 0, 30});
  GameObject* p = Templates::spawn("TaxiPassenger", {0, 0, 0}, Quat(1, 0, 0, 0));
  ASSERT_NE(p, nullptr);
  p->getComponent<Civilian>()->passengerDest = stop;
  Ref<GameObject> passenger = p;
  auto* rig = p->getComponentInChildren<FigureRig>();
  ASSERT_NE(rig, nullptr);
  world.advance(1.5f);
  // It walks up to the taxi, its legs swinging.
  EXPECT_TRUE(p->getComponent<Animator>()->getBool("walk"));
  Transform* thigh = rig->part(FigureJoint::ThighL);
  ASSERT_NE(thigh, nullptr);
  float swing = 0;
  const Quat first = thigh->localRotation();
  // The largest angle over 20 steps is kept, because a single sample could catch the leg as it
  // passes its first pose again.
  for (int i = 0; i < 20; ++i) {
    world.step(1);
    swing = std::max(swing, math::angle(first, thigh->localRotation()));
  }
  EXPECT_GT(swing, 10);
  world.advance(6);
  ASSERT_FALSE(passenger);
  EXPECT_EQ(text("Canvas/JobText"), "Job: Drop the Passenger at the Destination!");
  GameObject* point = GameConstants::activePassenger.get();
  ASSERT_NE(point, nullptr);
  auto* made = point->getComponent<MissionDestination>();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->carType, MissionDestination::CarType::Taxi);
  // Taken from the point before the delivery, so that the same rider can be followed from hidden
  // to walking away.
  Ref<GameObject> rider = made->passenger;
  ASSERT_TRUE(rider);
  EXPECT_FALSE(rider->activeInHierarchy());  // nobody to be seen at the point until the taxi arrives

  body->isKinematic = true;
  const int before = coins();
  // Drives in slices of a thirtieth of a second and stops at the payment, so the rider's position
  // is read just after getting out. 200 slices at 8 m/s allow about 53 m, more than the way to z =
  // 30.
  for (int i = 0; i < 200 && coins() == before; ++i) drive(taxi, {0, 0, 1}, 8, 1.0f / 30);
  EXPECT_EQ(coins(), before + 300);
  ASSERT_TRUE(rider);
  EXPECT_TRUE(rider->activeInHierarchy());
  const Vec3 out = rider->transform().position();
  world.advance(2);
  EXPECT_GT(math::distance(rider->transform().position(), out), 1.5f);  // walked off
}

// A pedestrian walking its path across the ground (two path nodes 60 m apart), with a figure to show its
// fright.
class PedestrianTest : public MissionTest {
 protected:
  void SetUp() override {
    MissionTest::SetUp();
    GameObject* paths = world.createObject("WalkingPaths");
    GameObject* a = world.createObject("A", &paths->transform());
    GameObject* b = world.createObject("B", &paths->transform());
    b->transform().setPosition({0, 0, 60});
    // The two nodes name each other as next, so the path has no end at which the walker would stop
    // by itself.
    a->addComponent<PathNode>()->next = {b};
    b->addComponent<PathNode>()->next = {a};
    walker = solidBody(world, "Pedestrian", {0, 0, 0.5f}, "civilian");
    // The sphere that notices people: both tests below place someone less than 2.5 m away.
    triggerSphere(*walker, 2.5f);
    walker->addComponent<Animator>()->controller = "Civilian";
    rig = FigureRig::build(*walker);
    agent = walker->addComponent<NavMeshAgent>();
    agent->radius = 0.3f;
    path = walker->addComponent<PathWalker>();
    path->paths = paths;
    // Heading for b at z = 60 from z = 0.5 makes the walk run along +z, which walked() depends on.
    path->startNode = b;
    walker->addComponent<Civilian>();
    world.advance(1);
  }
  // Returns the signed change in z, so walking back would come out negative; the standstill checks
  // take the absolute value for that reason.
  float walked(float seconds) {
    const float z = walker->transform().position().z;
    world.advance(seconds);
    return walker->transform().position().z - z;
  }
  GameObject* walker = nullptr;
  FigureRig* rig = nullptr;
  NavMeshAgent* agent = nullptr;
  PathWalker* path = nullptr;
};

TEST_F(PedestrianTest, StopsAndFlinchesWhenTheHeroComesNearAndWalksOnTwoSecondsLater) {
  EXPECT_GT(walked(1), 1);
  GameObject* hero = world.find("Player");
  // The hero needs a collider of his own to set off the pedestrian's trigger.
  hero->addComponent<CapsuleCollider>()->center = {0, 0.9f, 0};
  hero->addComponent<Rigidbody>()->isKinematic = true;
  // An offset of 1.5 and 1 m is about 1.8 m away, inside the 2.5 m sphere.
  hero->transform().setPosition(walker->transform().position() + Vec3(1.5f, 0, 1));
  world.step(3);
  EXPECT_TRUE(path->paused());
  EXPECT_TRUE(walker->getComponent<Animator>()->getBool("jump"));
  world.step(6);
  EXPECT_EQ(rig->basePose(), "jump");
  EXPECT_LT(std::abs(walked(1)), 0.1f);
  // Nine steps and 1.5 seconds after the fright it is still waiting; the next half second takes it
  // past the 2 seconds.
  world.advance(0.5f);
  EXPECT_TRUE(path->paused());
  world.advance(0.5f);
  EXPECT_FALSE(path->paused());
  EXPECT_FALSE(walker->getComponent<Animator>()->getBool("jump"));
  EXPECT_GT(walked(1), 1);
}

TEST_F(PedestrianTest, StaysStillWhenWhoFrightenedItIsGone) {
  // The name is arbitrary: the tag "Player" is what makes this body frightening.
  GameObject* other = solidBody(world, "Stranger", walker->transform().position() + Vec3(1, 0, 1), "Player");
  world.step(3);
  ASSERT_TRUE(path->paused());
  world.destroy(other);
  // Longer than the 2 seconds after which a pedestrian normally walks on, so the pause is seen to
  // last once the other body is destroyed.
  world.advance(3);
  EXPECT_TRUE(path->paused());
  EXPECT_LT(std::abs(walked(1)), 0.1f);
}

}  // namespace
}  // namespace sky::testing
