// Triggers and collisions: enter, stay, exit (also on disabling, deactivating and destroying), who hears
// them, collision enter data, handlers that destroy, and fast movers that must not skip a thin trigger.
#include "physics_world.h"

namespace sky::test {
namespace {

// A static 2 m trigger box at the origin and a kinematic ball next to it, both logging.
class TriggerWorld : public PhysicsWorld {
 protected:
  // The closing step runs physics once with the two apart (the box ends at x -1, the ball at
  // -4.75), so each test starts from a known state with no overlap.
  void SetUp() override {
    PhysicsWorld::SetUp();
    zone = make("zone", {0, 0, 0});
    box(zone, {2, 2, 2}, true);
    zoneLog = add<ContactLog>(zone);
    ball = make("ball", {-5, 0, 0});
    ballCollider = sphere(ball, 0.25f);
    ballBody = body(ball, 1, true);
    ballLog = add<ContactLog>(ball);
    steps(1);
  }
  // Moves the ball by its transform, so the overlap is noticed in the step that follows. That step
  // delivers the enter and no stay, which the stay counts in the tests rely on.
  void enterZone() {
    ball->transform().setPosition({0, 0, 0});
    steps(1);
  }

  // These point at objects the world destroys. After a destroy or clear, tests read just the
  // surviving side's log, or counters of their own.
  GameObject *zone = nullptr, *ball = nullptr;
  ContactLog *zoneLog = nullptr, *ballLog = nullptr;
  SphereCollider* ballCollider = nullptr;
  Rigidbody* ballBody = nullptr;
};

// A visit is one enter, then one stay for each later step that still overlaps, then one exit. The
// enter step and the exit step add no stay, so ten steps in between give exactly 10.
TEST_F(TriggerWorld, EnterOnceThenStayEveryStepThenExitOnLeaving) {
  EXPECT_EQ(zoneLog->enters, 0);
  enterZone();
  EXPECT_EQ(zoneLog->enters, 1);
  EXPECT_EQ(ballLog->enters, 1);
  EXPECT_EQ(zoneLog->events.back(), "enter:ball");
  EXPECT_EQ(ballLog->events.back(), "enter:zone");
  EXPECT_EQ(zoneLog->stays, 0);
  steps(10);
  EXPECT_EQ(zoneLog->enters, 1);
  EXPECT_EQ(zoneLog->stays, 10);
  EXPECT_EQ(ballLog->stays, 10);
  ball->transform().setPosition({5, 0, 0});
  steps(1);
  EXPECT_EQ(zoneLog->exits, 1);
  EXPECT_EQ(ballLog->exits, 1);
  EXPECT_EQ(zoneLog->events.back(), "exit:ball");
  steps(5);
  EXPECT_EQ(zoneLog->exits, 1);
  EXPECT_EQ(zoneLog->stays, 10);
}

// Counting by frames would give 3 here; 3 frames of 5 steps give 15.
TEST_F(TriggerWorld, StaysCountPhysicsStepsNotFrames) {
  enterZone();
  // Three frames of 0.1 s: five fixed steps each.
  w.step(3, 0.1f);
  EXPECT_EQ(zoneLog->stays, 15);
}

// The exits are checked right after setEnabled, with no step in between: they are sent from inside
// that call. Later steps must not send them again.
TEST_F(TriggerWorld, DisablingEitherColliderExitsAtOnce) {
  enterZone();
  ballCollider->setEnabled(false);
  EXPECT_EQ(zoneLog->exits, 1);
  EXPECT_EQ(ballLog->exits, 1);  // its object is still active, so it hears it too
  steps(3);
  EXPECT_EQ(zoneLog->exits, 1);
  EXPECT_EQ(zoneLog->stays, 0);
  // The ball never left the zone, yet enabling its collider again counts as a fresh overlap and
  // brings a second enter on the next step.
  ballCollider->setEnabled(true);
  steps(1);
  EXPECT_EQ(zoneLog->enters, 2);
  zone->getComponent<BoxCollider>()->setEnabled(false);
  EXPECT_EQ(zoneLog->exits, 2);
  EXPECT_EQ(ballLog->exits, 2);
}

TEST_F(TriggerWorld, DeactivatingAnObjectExitsAndOnlyTheActiveSideHearsIt) {
  enterZone();
  ball->setActive(false);
  EXPECT_EQ(zoneLog->exits, 1);
  EXPECT_EQ(ballLog->exits, 0);  // inactive objects get no callbacks
  ball->setActive(true);
  steps(1);
  EXPECT_EQ(zoneLog->enters, 2);
}

// Only the zone's log is read after the destroy, because the ball's log goes with its object. The
// one collider left at the end is the zone's.
TEST_F(TriggerWorld, DestroyingAnObjectExits) {
  enterZone();
  w.destroy(ball);
  steps(1);  // the destroy happens at the end of this frame
  EXPECT_EQ(zoneLog->exits, 1);
  EXPECT_EQ(zoneLog->events.back(), "exit:ball");
  steps(2);
  EXPECT_EQ(zoneLog->exits, 1);
  EXPECT_EQ(physics().colliderCount(), 1);
}

// The handler destroys the object whose log is running it as well as the other side. This works
// because destruction waits for the end of the frame, so both stay valid until the callbacks are
// done. The count is a local since neither log survives.
TEST_F(TriggerWorld, HandlerMayDestroyBothSides) {
  int enters = 0;
  zoneLog->whenEnter = [&](Collider& other) {
    ++enters;
    w.destroy(&other.gameObject());
    w.destroy(zone);
  };
  enterZone();
  EXPECT_EQ(enters, 1);
  steps(2);
  EXPECT_EQ(w.find("ball"), nullptr);
  EXPECT_EQ(w.find("zone"), nullptr);
  EXPECT_EQ(physics().colliderCount(), 0);
}

TEST_F(TriggerWorld, HandlerDisablingTheOtherSideStopsItsEnter) {
  // The zone (lower serial) hears first and switches the ball's collider off: the ball then hears only the
  // exit, never an enter.
  zoneLog->whenEnter = [&](Collider& other) { other.setEnabled(false); };
  enterZone();
  EXPECT_EQ(zoneLog->enters, 1);
  EXPECT_EQ(zoneLog->exits, 1);
  EXPECT_EQ(ballLog->enters, 0);
  // Disabling the collider inside the zone's enter handler sends both exits before the ball's turn
  // to hear its enter. A handler can therefore get an exit with no enter before it.
  EXPECT_EQ(ballLog->exits, 1);
}

TEST_F(TriggerWorld, ClearingTheWorldSendsNoExits) {
  enterZone();
  // Counted in a local through the handlers, because the logs' own counters are gone once the
  // world is cleared.
  int exits = 0;
  zoneLog->whenExit = [&](Collider&) { ++exits; };
  ballLog->whenExit = [&](Collider&) { ++exits; };
  w.clear();
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(physics().colliderCount(), 0);
  EXPECT_EQ(physics().bodyCount(), 0);
}

TEST_F(PhysicsWorld, SleepingBodyStaysInATriggerAndWakesForANewOne) {
  ground();
  GameObject* ball = make("ball", {0, 0.5f, 0});
  sphere(ball, 0.5f);
  Rigidbody* rb = body(ball);
  GameObject* zone = make("zone", {0, 0.5f, 0});
  box(zone, {3, 3, 3}, true);
  ContactLog* log = add<ContactLog>(zone);
  steps(200);
  // Without a sleeping body the checks below would prove nothing about sleep. Of the 200 steps the
  // first gives the enter and the other 199 a stay each, including those after the ball fell
  // asleep.
  ASSERT_TRUE(rb->isSleeping());
  EXPECT_EQ(log->enters, 1);
  EXPECT_EQ(log->stays, 199);
  EXPECT_EQ(log->exits, 0);
  GameObject* later = make("later", {0, 0.5f, 0});
  box(later, {2, 2, 2}, true);
  ContactLog* laterLog = add<ContactLog>(later);
  steps(1);
  EXPECT_EQ(laterLog->enters, 1);
}

// The car has a body but no collider, and the wheel has a collider but no body. The hit is
// reported to both objects, and thisCollider tells the car which of its parts was touched.
TEST_F(PhysicsWorld, CollisionOfAChildColliderReachesTheBodysObject) {
  ground();
  GameObject* car = make("car", {0, 2, 0});
  body(car, 100);
  ContactLog* carLog = add<ContactLog>(car);
  GameObject* wheel = w.createObject("wheel", &car->transform());
  sphere(wheel, 0.4f);
  ContactLog* wheelLog = add<ContactLog>(wheel);
  steps(100);
  EXPECT_EQ(carLog->collisions, 1);
  EXPECT_EQ(wheelLog->collisions, 1);
  EXPECT_EQ(carLog->lastCollision.thisCollider.get(), wheel->getComponent<Collider>());
  EXPECT_EQ(carLog->lastCollision.gameObject->name(), "ground");
}

// The sphere spans x 0 to 1, well inside the box's -1 to 1, but neither object has a Rigidbody,
// and a pair needs one on at least one side to report.
TEST_F(PhysicsWorld, TwoStaticCollidersNeverReport) {
  GameObject* a = make("a", {0, 0, 0});
  box(a, {2, 2, 2}, true);
  ContactLog* log = add<ContactLog>(a);
  GameObject* b = make("b", {0.5f, 0, 0});
  sphere(b, 0.5f);
  steps(5);
  EXPECT_EQ(log->enters, 0);
}

TEST_F(PhysicsWorld, TriggerOnAChildReportsToItsBodysObjectToo) {
  GameObject* hero = make("hero", {-5, 0, 0});
  body(hero, 70, true);
  ContactLog* heroLog = add<ContactLog>(hero);
  GameObject* volume = w.createObject("volume", &hero->transform());
  sphere(volume, 1.0f, true);
  ContactLog* volumeLog = add<ContactLog>(volume);
  GameObject* enemy = make("enemy", {0, 0, 0});
  capsule(enemy, 0.4f, 1.8f);
  ContactLog* enemyLog = add<ContactLog>(enemy);
  steps(1);
  // The child's collider belongs to the body on its parent, which is why the hero hears the
  // volume's enter. The enemy hears it once, under the volume's name and not the hero's.
  EXPECT_EQ(volume->getComponent<Collider>()->attachedRigidbody(), hero->getComponent<Rigidbody>());
  hero->transform().setPosition({0.5f, 0, 0});
  steps(1);
  EXPECT_EQ(volumeLog->enters, 1);
  EXPECT_EQ(heroLog->enters, 1);
  EXPECT_EQ(enemyLog->enters, 1);
  EXPECT_EQ(enemyLog->events.back(), "enter:volume");
}

TEST_F(PhysicsWorld, TriggerOnADynamicBodyFollowsItAndIgnoresItsOwnBody) {
  ground();
  GameObject* car = make("car", {0, 3, 0});
  box(car, {2, 1, 4});
  body(car, 1000);
  GameObject* handle = w.createObject("handle", &car->transform());
  // The handle spans x 0.95 to 1.45 and the car's box ends at x 1, so the two overlap by 0.05 m
  // the whole time. That makes the check for ":car" events meaningful.
  handle->transform().setLocalPosition({1.2f, 0, 0});
  box(handle, {0.5f, 0.5f, 0.5f}, true);
  ContactLog* handleLog = add<ContactLog>(handle);
  GameObject* marker = make("marker", {1.2f, 0.5f, 0});
  sphere(marker, 0.1f, true);
  ContactLog* markerLog = add<ContactLog>(marker);
  steps(150);
  // The car landed and its handle came down with it around the marker; it never reported its own car.
  EXPECT_NEAR(handle->transform().position().y, 0.5f, 0.05f);
  EXPECT_EQ(markerLog->enters, 1);
  EXPECT_EQ(markerLog->exits, 0);
  EXPECT_EQ(handleLog->events.front(), "enter:marker");
  for (const std::string& e : handleLog->events) EXPECT_EQ(e.find(":car"), std::string::npos) << e;
}

// Each side gets the collision from its own point of view. Relative velocity is the other's minus
// its own: about 0 - (-5.4) = +5.4 for the ball and -5.4 for the ground. The contact normal points
// toward the receiver, so it flips sign too.
TEST_F(PhysicsWorld, CollisionEnterReportsTheOtherColliderVelocityAndContacts) {
  GameObject* g = ground();
  ContactLog* groundLog = add<ContactLog>(g);
  GameObject* ball = make("ball", {0, 2, 0});
  sphere(ball, 0.5f);
  Rigidbody* rb = body(ball, 3);
  ContactLog* ballLog = add<ContactLog>(ball);
  steps(100);
  ASSERT_EQ(ballLog->collisions, 1);
  ASSERT_EQ(groundLog->collisions, 1);
  const Collision& c = ballLog->lastCollision;
  EXPECT_EQ(c.gameObject.get(), g);
  EXPECT_EQ(c.rigidbody.get(), nullptr);
  EXPECT_EQ(c.thisCollider.get(), ball->getComponent<Collider>());
  // Falling 1.5 m: about sqrt(2 g h) = 5.4 m/s, the ground's velocity relative to the ball is upward.
  EXPECT_GT(c.relativeVelocity.y, 4.5f);
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_NEAR(c.contacts[0].point.y, 0, 0.05f);
  EXPECT_NEAR(c.contacts[0].normal.y, 1, 1e-3f);  // from the ground toward the ball
  const Collision& gc = groundLog->lastCollision;
  EXPECT_EQ(gc.rigidbody.get(), rb);
  EXPECT_LT(gc.relativeVelocity.y, -4.5f);
  EXPECT_NEAR(gc.contacts[0].normal.y, -1, 1e-3f);
}

// The box ends up centred inside the wall. Two solids report only if one of them is a dynamic
// body; a kinematic one still sets off triggers, as the tests with the kinematic ball show.
TEST_F(PhysicsWorld, KinematicAgainstStaticSolidReportsNothing) {
  GameObject* wall = make("wall", {0, 0, 0});
  box(wall, {1, 3, 3});
  ContactLog* log = add<ContactLog>(wall);
  GameObject* k = make("k", {-3, 0, 0});
  box(k, {1, 1, 1});
  body(k, 1, true);
  steps(1);
  k->transform().setPosition({0, 0, 0});
  steps(2);
  EXPECT_EQ(log->collisions, 0);
  EXPECT_EQ(log->enters, 0);
}

// A 0.1 m bolt at 150 m/s, moved by its transform every frame, crosses a 0.5 m wide capsule trigger.
struct BoltCase {
  bool boltHasBody;  // kinematic bolt vs static target, or plain bolt vs kinematic target
};

// Returns how many enters the target heard in one crossing. Bolt and capsule overlap only while
// the bolt's centre is within 0.25 + 0.05 = 0.3 m of the target, a 0.6 m window, while the bolt
// moves 7.5 m a frame at 20 fps and 2.5 m at 60. The offset shifts where the frames fall around
// that window.
int boltHits(int fps, bool boltHasBody, float offset) {
  World w;
  GameObject* target = w.createObject("enemy");
  target->transform().setPosition({0, 0, 0});
  auto* cap = target->addComponent<CapsuleCollider>();
  cap->radius = 0.25f;
  cap->height = 1.8f;
  cap->isTrigger = true;
  // One side must have a body for the pair to report, so the target gets it when the bolt has
  // none.
  if (!boltHasBody) target->addComponent<Rigidbody>()->isKinematic = true;
  ContactLog* log = target->addComponent<ContactLog>();
  GameObject* bolt = w.createObject("bolt");
  bolt->transform().setPosition({-40 - offset, 0.3f, 0});
  auto* s = bolt->addComponent<SphereCollider>();
  s->radius = 0.05f;
  s->isTrigger = true;
  if (boltHasBody) bolt->addComponent<Rigidbody>()->isKinematic = true;
  bolt->addComponent<FrameMover>()->velocity = {150, 0, 0};
  // Ends after one second of frames at the latest, or once the bolt is well past the target. The
  // position check below keeps a bolt that never moved from being taken for a miss.
  for (int i = 0; i < fps && bolt->transform().position().x < 40; ++i) w.runFrame(1.0f / fps);
  EXPECT_GT(bolt->transform().position().x, 5) << "the bolt never got past the target";
  return log->enters;
}

// Exactly one enter is expected: zero means the bolt skipped the target, two that one pass was
// reported twice.
TEST(FastMovers, BoltHitsAThinTriggerAtEveryFrameRateFrom20To60) {
  Log::setEcho(false);
  for (bool boltHasBody : {true, false})
    for (int fps = 20; fps <= 60; ++fps)
      for (float offset : {0.0f, 0.37f, 1.9f})
        EXPECT_EQ(boltHits(fps, boltHasBody, offset), 1)
            << fps << " fps, bolt " << (boltHasBody ? "with" : "without") << " a body, offset " << offset;
}

TEST(FastMovers, BoltPassingBesideTheTriggerDoesNotHit) {
  Log::setEcho(false);
  World w;
  GameObject* target = w.createObject("enemy");
  auto* cap = target->addComponent<CapsuleCollider>();
  cap->radius = 0.25f;
  cap->isTrigger = true;
  ContactLog* log = target->addComponent<ContactLog>();
  GameObject* bolt = w.createObject("bolt");
  // Passing 0.4 m to the side leaves 0.1 m between the surfaces, as the radii add up to 0.3, so a
  // sweep must not widen the shapes by that much.
  bolt->transform().setPosition({-40, 0, 0.4f});
  bolt->addComponent<SphereCollider>()->radius = 0.05f;
  bolt->addComponent<Rigidbody>()->isKinematic = true;
  bolt->addComponent<FrameMover>()->velocity = {150, 0, 0};
  w.step(30, 1.0f / 20);
  EXPECT_EQ(log->enters, 0);
}

TEST(FastMovers, TeleportsAreNotSwept) {
  Log::setEcho(false);
  World w;
  GameObject* zone = w.createObject("failZone");
  zone->addComponent<BoxCollider>()->isTrigger = true;
  ContactLog* log = zone->addComponent<ContactLog>();
  GameObject* hero = w.createObject("hero");
  hero->transform().setPosition({-500, 0, 0});
  hero->addComponent<CapsuleCollider>();
  hero->addComponent<Rigidbody>()->isKinematic = true;
  // Gives physics the starting pose first, so the move that follows is a 1000 m jump in one frame,
  // straight across the zone at the origin. The bolts' 7.5 m a frame must still be swept.
  w.step(1, 0.02f);
  hero->transform().setPosition({500, 0, 0});
  w.step(3, 0.02f);
  EXPECT_EQ(log->enters, 0);
}

TEST(FastMovers, KinematicSolidBoltHitsADynamicTargetAt20Fps) {
  Log::setEcho(false);
  World w;
  GameObject* target = w.createObject("target");
  target->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  auto* rb = target->addComponent<Rigidbody>();
  rb->useGravity = false;
  ContactLog* log = target->addComponent<ContactLog>();
  GameObject* bolt = w.createObject("bolt");
  // At 7.5 m a frame the bolt stands at x -7.8, -0.3 and 7.2 around the target. The middle pose
  // merely touches the box's face at -0.25, so the hit can't depend on a deep overlap at a frame's
  // end.
  bolt->transform().setPosition({-30.3f, 0, 0});
  bolt->addComponent<SphereCollider>()->radius = 0.05f;
  bolt->addComponent<Rigidbody>()->isKinematic = true;
  bolt->addComponent<FrameMover>()->velocity = {150, 0, 0};
  w.step(20, 1.0f / 20);
  EXPECT_EQ(log->collisions, 1);
  EXPECT_EQ(log->lastCollision.gameObject.get(), bolt);
}

TEST_F(PhysicsWorld, FastDynamicBodyEntersAThinTrigger) {
  GameObject* sheet = make("sheet", {0, 0, 0});
  box(sheet, {4, 0.2f, 4}, true);
  ContactLog* log = add<ContactLog>(sheet);
  GameObject* ball = make("ball", {0, 10, 0});
  sphere(ball, 0.2f);
  Rigidbody* rb = body(ball);
  // 120 m/s is 2.4 m per 0.02 s step, while ball and sheet overlap for only 0.6 m of travel. The
  // ball is at about y 0.4 after four steps and -2 after five, touching the sheet at neither, yet
  // both enter and exit must come.
  rb->setVelocity({0, -120, 0});
  steps(10);
  EXPECT_LT(ball->transform().position().y, -5);
  EXPECT_EQ(log->enters, 1);
  EXPECT_EQ(log->exits, 1);
}

TEST_F(PhysicsWorld, FastDynamicBodyDoesNotTunnelThroughAThinWall) {
  GameObject* wall = make("wall", {0, 0, 0});
  box(wall, {0.2f, 4, 4});
  ContactLog* log = add<ContactLog>(wall);
  GameObject* ball = make("ball", {-5, 0, 0});
  sphere(ball, 0.1f);
  Rigidbody* rb = body(ball, 1);
  rb->useGravity = false;
  // 3 m per step would take the ball from x -2 to x 1, right over a wall whose faces are at -0.1
  // and 0.1. Staying at negative x shows it was stopped on the near side.
  rb->setVelocity({150, 0, 0});
  steps(10);
  EXPECT_LT(ball->transform().position().x, 0.0f);
  EXPECT_EQ(log->collisions, 1);
}

}  // namespace
}  // namespace sky::test
