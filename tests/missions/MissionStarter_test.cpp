/*
 * Moves a kinematic hero in and out of a mission giver's trigger sphere and reads the outcome from
 * the canvas. The giver finds the mission box in the scene, so the fixture builds the box before
 * any giver is created. Whether a mission runs is kept in GameConstants, which the controller and
 * the tests share: accepting sets it and completing the mission clears it.
 */
#include "MissionWorld.h"

namespace sky::testing {
namespace {

class StarterTest : public MissionTest {
 protected:
  void SetUp() override {
    MissionTest::SetUp();
    GameObject* canvas = world.find("Canvas");
    GameObject* box = child(world, "MissionBox", canvas, false);
    GameObject* inner = child(world, "Box", box);
    textObject(world, "Text", inner);
    buttonObject(world, "AcceptBtn", inner);
    hero = world.find("Player");
    hero->addComponent<CapsuleCollider>()->center = {0, 0.9f, 0};
    hero->addComponent<Rigidbody>()->isKinematic = true;
    // Twenty metres from the origin, well outside the 2 m sphere of a giver placed there, so no
    // test begins with the hero already inside.
    hero->transform().setPosition({0, 0, -20});
  }
  // A giver of story mission 3 as the free mode spawns one: everything scene-side left for it to find.
  MissionStarter* giverAt(const Vec3& at) {
    GameObject* g = world.createObject("Giver");
    g->transform().setPosition(at);
    triggerSphere(*g, 2);
    auto* s = g->addComponent<MissionStarter>();
    s->missionNumber = 3;
    world.step(1);
    return s;
  }
  // Jumps rather than walks; the two steps let physics report the trigger as entered or left
  // before the test looks.
  void walkTo(const Vec3& at) {
    hero->transform().setPosition(at);
    world.step(2);
  }
  GameObject* hero = nullptr;
};

TEST_F(StarterTest, WalkingIntoAGiverOffersItsMissionAndWalkingAwayClosesTheBox) {
  giverAt({0, 0, 0});
  EXPECT_FALSE(shown("Canvas/MissionBox"));
  walkTo({0.5f, 0, 0.5f});
  EXPECT_TRUE(shown("Canvas/MissionBox"));
  EXPECT_EQ(text("Canvas/MissionBox/Box/Text"), "Stop Three Orc Monsters on Shanti Building Roof");
  walkTo({0, 0, -20});
  EXPECT_FALSE(shown("Canvas/MissionBox"));
}

TEST_F(StarterTest, AcceptingInTheBoxStartsTheMissionAndTheNextGiverAppears) {
  MissionStarter* s = giverAt({0, 0, 0});
  // The giver is destroyed during this test, so its end is watched through a Ref, which then turns
  // false, not through the raw pointer.
  Ref<GameObject> giver = &s->gameObject();
  GameConstants::missionCount = 6;
  const size_t giversBefore = world.findAllWithTag("MissionGiver").size();
  walkTo({0.5f, 0, 0.5f});
  GameObject* accept = world.find("Canvas/MissionBox/Box/AcceptBtn");
  ASSERT_TRUE(accept->getComponent<Button>()->click());
  EXPECT_FALSE(shown("Canvas/MissionBox"));
  EXPECT_TRUE(shown("MainCamera/Arrow"));
  EXPECT_TRUE(shown("Canvas/Objective"));
  EXPECT_EQ(text("Canvas/Objective"), "Stop Three Orc Monsters on Shanti Building Roof");
  EXPECT_TRUE(shown("Levels/Level3"));  // the mission's enemies
  EXPECT_EQ(GameConstants::activeLevel, 3);
  EXPECT_TRUE(GameConstants::isMissionStarted);
  EXPECT_EQ(GameConstants::missionCount, 0);  // 7 givers: after the last comes the first
  world.step(1);
  EXPECT_EQ(world.findAllWithTag("MissionGiver").size(), giversBefore + 1);
  EXPECT_TRUE(giver);
  world.advance(0.2f);
  EXPECT_FALSE(giver);  // gone 0.1 s after acceptance

  // The controller now judges the mission like story level 3: three defeated enemies complete it.
  const int before = coins();
  GameConstants::enemyDeadCount = 3;
  world.advance(1.2f);
  EXPECT_EQ(coins(), before + 300);
  EXPECT_FALSE(GameConstants::isMissionStarted);
}

TEST_F(StarterTest, WhileAMissionRunsAnotherGiverOffersNothing) {
  giverAt({0, 0, 0});
  GameConstants::isMissionStarted = true;
  walkTo({0.5f, 0, 0.5f});
  EXPECT_FALSE(shown("Canvas/MissionBox"));
}

TEST_F(StarterTest, ACarDrivingPastDoesNotCloseTheHerosBox) {
  giverAt({0, 0, 0});
  walkTo({0.5f, 0, 0.5f});
  ASSERT_TRUE(shown("Canvas/MissionBox"));
  GameObject* traffic = car({3, 0, -10});
  // car() tags it "Player" as a car the hero drives; here it has to be plain traffic. At 10 m/s
  // for 2 s it goes from z = -10 to z = 10, passing the giver at z = 0.
  traffic->setTag("Vehicle");
  drive(traffic, {0, 0, 1}, 10, 2);
  EXPECT_TRUE(shown("Canvas/MissionBox"));
}

}  // namespace
}  // namespace sky::testing
