/*
 * Checks how one component behaves differently according to the tag of its object: a car that can
 * be wrecked, a route point, rescue points, a health pick-up, shop doors and a marker. The fixture
 * builds a point with the collider its tag needs, then a hero is moved into its trigger or a ball
 * is thrown at its solid box. Tests set the point's fields after creating it and before the first
 * step, since a point may aim the arrow as it starts. Results show in GameConstants, the arrow,
 * the dialogs and the log.
 */
#include "MissionWorld.h"

#include "missions/ObjectivePosition.h"
#include "platform/kits/character/health_controller.h"

namespace sky::testing {
namespace {

class ObjectivePositionTest : public MissionTest {
 protected:
  // A point of the given kind: a trigger sphere of 2 m, or a solid box with a kinematic body for a car.
  ObjectivePosition* point(const char* tag, const Vec3& at) {
    GameObject* o = world.createObject(std::string("Point ") + tag);
    o->setTag(tag);
    o->transform().setPosition(at);
    // These two kinds are tested by collision, so they need a solid collider; the others react to
    // a body entering their volume.
    if (std::string(tag) == "Vehicle" || std::string(tag) == "Particle") {
      o->addComponent<BoxCollider>()->size = {2, 2, 4};
      o->addComponent<Rigidbody>()->isKinematic = true;
    } else {
      triggerSphere(*o, 2);
    }
    return o->addComponent<ObjectivePosition>();
  }
  // The hero: a kinematic capsule with health, tagged "Player".
  GameObject* hero(const Vec3& at) {
    GameObject* h = solidBody(world, "Hero", at, "Player");
    auto* health = h->addComponent<HealthController>();
    // Starts at full health, so a test of healing has to lower it first.
    health->maxHealth = health->currentHealth = 150;
    return h;
  }
  // Places the hero, or another body, at once without crossing the space between. Two steps let
  // the trigger's enter or leave be handled before the test goes on.
  void walk(GameObject* h, const Vec3& to) {
    h->transform().setPosition(to);
    world.step(2);
  }
  // A free dynamic ball tagged `tag` thrown at the car until the car reports one more contact.
  void ram(GameObject* car, const char* tag, GameObject*& ball) {
    // The pointer is passed by reference, so a null one is filled on the first throw and the same
    // ball serves the later ones.
    if (!ball) {
      ball = world.createObject("Ball");
      ball->addComponent<SphereCollider>()->radius = 0.4f;
      auto* b = ball->addComponent<Rigidbody>();
      b->useGravity = false;
    }
    ball->setTag(tag);
    // The box reaches 2 m from its centre and the ball 0.4 m, which leaves a gap of 2.6 m. At 12
    // m/s the ball hits after about 0.22 s, well within the 0.6 s allowed.
    ball->transform().setPosition(car->transform().position() + Vec3(0, 0, -5));
    auto* body = ball->getComponent<Rigidbody>();
    // A step out of touch with the car ends the previous contact, so the next hit counts as a new
    // one.
    world.step(1);
    body->setVelocity({0, 0, 12});
    world.advance(0.6f);
    body->setVelocity({0, 0, 0});
  }
};

TEST_F(ObjectivePositionTest, TheSixthCountedHitBlowsTheCarUpAndItGoesFiveSecondsLater) {
  ObjectivePosition* car = point("Vehicle", {0, 1, 0});
  GameObject* blast = world.createObject("Blast", &car->transform());
  blast->setActive(false);
  car->explosion = blast;
  world.step(1);
  GameObject* ball = nullptr;
  for (int i = 1; i <= 5; ++i) {
    ram(&car->gameObject(), "Player", ball);
    EXPECT_EQ(car->hitCount, i);
  }
  EXPECT_FALSE(blast->activeSelf());
  EXPECT_EQ(GameConstants::carDestructionCount, 0);
  ram(&car->gameObject(), "Player", ball);
  EXPECT_TRUE(blast->activeSelf());
  EXPECT_EQ(car->hitCount, 0);
  EXPECT_EQ(GameConstants::carDestructionCount, 1);
  EXPECT_TRUE(car->gameObject().activeSelf());
  // The sixth hit came about 0.22 s into ram's 0.6 s, so some 0.4 s have already passed. This
  // brings the total to about 3.9 s, and the next advance to about 5.1 s, just past the five.
  world.advance(3.5f);
  EXPECT_TRUE(car->gameObject().activeSelf());
  world.advance(1.2f);
  EXPECT_FALSE(car->gameObject().activeSelf());  // deactivated, not destroyed
}

TEST_F(ObjectivePositionTest, AnotherVehicleCountsOnlyInLevelSeven) {
  for (int level : {6, 7}) {
    SCOPED_TRACE(level);
    GameConstants::activeLevel = level;
    // The cars stand at x = 120 and x = 140, so the one left from level 6 is out of the way of the
    // second ball.
    ObjectivePosition* car = point("Vehicle", {level * 20.0f, 1, 0});
    world.step(1);
    GameObject* ball = nullptr;
    ram(&car->gameObject(), "Vehicle", ball);
    // The untagged hit counts in neither level, so the single hit expected in level 7 is the
    // vehicle's.
    ram(&car->gameObject(), "Untagged", ball);
    EXPECT_EQ(car->hitCount, level == 7 ? 1 : 0);
  }
}

TEST_F(ObjectivePositionTest, ARoutePointSetsTheCountToTwoAndDoesNotAdd) {
  point("ways", {0, 0, 10});
  GameObject* h = hero({0, 0, 0});
  world.step(1);
  GameConstants::enemyDeadCount = 1;
  walk(h, {0, 0, 10});
  EXPECT_EQ(GameConstants::enemyDeadCount, 2);
  // From 1, adding one would also have given 2. Leaving and entering again tells the two apart, as
  // adding would now give 3.
  walk(h, {0, 0, 0});
  walk(h, {0, 0, 10});
  EXPECT_EQ(GameConstants::enemyDeadCount, 2);
  GameConstants::enemyDeadCount = 5;  // a vehicle entering also sets it, whatever it was
  GameObject* car = solidBody(world, "Car", {0, 0, -10}, "Vehicle");
  walk(car, {0, 0, 10});
  EXPECT_EQ(GameConstants::enemyDeadCount, 2);
}

TEST_F(ObjectivePositionTest, TheRescueFiresOnceFromPickUpToHospital) {
  GameObject* carried = world.createObject("Carried");
  carried->setActive(false);
  // Slot 0 stays empty and the carried civilian is in slot 1, matching the hitCount of 1 given to
  // both points.
  gpm().injuredCivilian = {Ref<GameObject>(), carried};
  ObjectivePosition* pickUp = point("next", {0, 0, 10});
  pickUp->hitCount = 1;
  ObjectivePosition* hospital = point("end", {0, 0, 40});
  hospital->hitCount = 1;
  // Switched off before the first step, so it has not started and the arrow goes to the pick-up
  // first.
  hospital->gameObject().setActive(false);  // shown by the pick-up
  pickUp->explosion = &hospital->gameObject();
  Ref<GameObject> pickUpRef = &pickUp->gameObject(), hospitalRef = &hospital->gameObject();
  GameObject* h = hero({0, 0, 0});
  world.step(1);
  auto& arrow = *gpm().arrow->getComponent<MyLookAt>();
  EXPECT_EQ(arrow.target.get(), pickUpRef.get());

  walk(h, {0, 0, 10});
  EXPECT_TRUE(carried->activeSelf());
  EXPECT_TRUE(hospitalRef->activeSelf());
  EXPECT_EQ(arrow.target.get(), hospitalRef.get());  // the hospital point aims the arrow as it starts
  EXPECT_TRUE(shown("Canvas/MissionDialog"));
  EXPECT_EQ(text("Canvas/MissionDialog/Text"), "Now Drop Civilian to Hospital!");
  // A second collider of the hero in the same volume fires nothing more.
  GameObject* second = solidBody(world, "Second", {0, 0, 10}, "Player");
  world.step(2);
  // Switched off by hand, because a second firing would show it again.
  carried->setActive(false);
  world.step(2);
  EXPECT_FALSE(carried->activeSelf());
  world.advance(0.2f);
  EXPECT_FALSE(pickUpRef);
  // Shown again so that the hospital can be seen to hide it.
  carried->setActive(true);

  world.destroy(second);
  walk(h, {0, 0, 40});
  EXPECT_FALSE(carried->activeSelf());
  EXPECT_TRUE(GameConstants::isLevelComplete);
  EXPECT_TRUE(Log::contains("Level Complete"));
  // The hospital point outlives the pick-up: it is still there after this 0.3 s and gone after 0.2
  // s more.
  world.advance(0.3f);
  EXPECT_TRUE(hospitalRef);
  world.advance(0.2f);
  EXPECT_FALSE(hospitalRef);
}

TEST_F(ObjectivePositionTest, AHealthPickUpHealsAWoundedHeroOnlyAndComesBackAfterThirtySeconds) {
  ObjectivePosition* pick = point("health", {0, 0, 10});
  GameObject* arrowTarget = world.createObject("Earlier");
  gpm().arrow->getComponent<MyLookAt>()->target = arrowTarget;
  GameObject* h = hero({0, 0, 0});
  auto* health = h->getComponent<HealthController>();
  world.step(1);
  EXPECT_EQ(gpm().arrow->getComponent<MyLookAt>()->target.get(), arrowTarget);  // not a target

  walk(h, {0, 0, 10});  // at full health: left where it is
  EXPECT_TRUE(pick->gameObject().activeSelf());
  // No return is scheduled either, since the pick-up was not used.
  EXPECT_FALSE(pick->isInvoking("showHealth"));
  walk(h, {0, 0, 0});
  health->setCurrentHealth(40);
  walk(h, {0, 0, 10});
  EXPECT_EQ(health->getCurrentHealth(), 150);
  EXPECT_FALSE(pick->gameObject().activeSelf());
  // Stepping out allows a fresh entry later. With the frames of these walks the pick-up has been
  // gone about 29.6 s after the first advance and 30.2 s after the second.
  walk(h, {0, 0, 0});
  world.advance(29.5f);
  EXPECT_FALSE(pick->gameObject().activeSelf());
  world.advance(0.6f);
  EXPECT_TRUE(pick->gameObject().activeSelf());
  health->setCurrentHealth(100);
  walk(h, {0, 0, 10});
  EXPECT_EQ(health->getCurrentHealth(), 150);
}

TEST_F(ObjectivePositionTest, AShopDoorAsksOnlyWhileNoMissionRunsAndLeavingClosesTheQuestion) {
  const struct {
    const char* tag;
    const char* question;
  } doors[] = {{"shirt", "Do You Want to Enter Hero Costume Shop?"}, {"power", "Do You Want to Enter Hero Power Shop?"}};
  float x = 0;
  for (const auto& door : doors) {
    SCOPED_TRACE(door.tag);
    ObjectivePosition* p = point(door.tag, {x, 0, 10});
    GameObject* dialog = world.createObject("Question");
    dialog->setActive(false);
    p->explosion = dialog;
    p->dialogTxt = dialog->addComponent<Text>();
    GameObject* h = hero({x, 0, 0});
    world.step(1);

    GameConstants::isMissionStarted = true;
    walk(h, {x, 0, 10});
    EXPECT_FALSE(dialog->activeSelf());
    // The question is asked on entering, so he has to leave and come back once no mission runs.
    walk(h, {x, 0, 0});
    GameConstants::isMissionStarted = false;
    walk(h, {x, 0, 10});
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_EQ(p->dialogTxt->text, door.question);
    GameConstants::isMissionStarted = true;  // a mission accepted meanwhile: leaving still closes it
    walk(h, {x, 0, 0});
    EXPECT_FALSE(dialog->activeSelf());
    GameConstants::isMissionStarted = false;
    world.destroy(h);
    // The first door stays in the scene; 30 m keeps the next hero clear of its 2 m sphere.
    x += 30;
  }
}

TEST_F(ObjectivePositionTest, OpeningAShopSwapsCanvasAndCameraAndClosesTheQuestion) {
  // The page is also the index in storeCanvas: 1 is the costumes, 2 the powers, and the frame at 0
  // is shown with both.
  for (size_t page : {1u, 2u}) {
    SCOPED_TRACE(page);
    GameObject* frame = world.createObject("Frame");
    GameObject* heroes = world.createObject("Heroes");
    GameObject* powers = world.createObject("Powers");
    for (GameObject* o : {frame, heroes, powers}) o->setActive(false);
    gpm().storeCanvas = {frame, heroes, powers};
    gpm().mainCanvas->setActive(true);
    gpm().mainCam->setActive(true);
    ObjectivePosition* p = point(page == 1 ? "shirt" : "power", {0, 0, 50});
    GameObject* dialog = world.createObject("Question");
    // Left active, unlike the pages, so that opening the shop can be seen to close it.
    p->explosion = dialog;
    world.step(1);
    if (page == 1) p->showCostumeShop();
    else p->showPowerShop();
    EXPECT_FALSE(gpm().mainCanvas->activeSelf());
    EXPECT_TRUE(frame->activeSelf());
    EXPECT_EQ(heroes->activeSelf(), page == 1);
    EXPECT_EQ(powers->activeSelf(), page == 2);
    EXPECT_FALSE(gpm().mainCam->activeSelf());
    EXPECT_TRUE(gpm().storeCam->activeSelf());
    EXPECT_FALSE(dialog->activeSelf());
    gpm().hideStoreCanvas();
    EXPECT_TRUE(gpm().mainCanvas->activeSelf());
    EXPECT_FALSE(frame->activeSelf());
  }
}

TEST_F(ObjectivePositionTest, TargetsAimTheArrowAsTheyStartAndTheMarkerOnlyLogs) {
  ObjectivePosition* marker = point("Particle", {0, 1, 40});
  world.step(1);
  EXPECT_TRUE(shown("MainCamera/Arrow"));
  EXPECT_EQ(gpm().arrow->getComponent<MyLookAt>()->target.get(), &marker->gameObject());
  GameObject* ball = nullptr;
  ram(&marker->gameObject(), "Untagged", ball);
  // The log proves that the ball did touch the marker, so the zero hitCount below is not just a
  // missed throw.
  EXPECT_TRUE(Log::contains("particleHitted: Ball"));
  EXPECT_EQ(marker->hitCount, 0);
}

}  // namespace
}  // namespace sky::testing
