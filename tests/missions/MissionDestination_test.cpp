/*
 * Checks what happens when a car reaches a MissionDestination: the reward is paid, the passenger
 * gets out and the next job is queued on the game controller. Cars are moved through the point's
 * trigger with drive(), and the tests then read coins, pending invokes and the log. The car's tag
 * decides whether it counts as the player.
 */
#include "MissionWorld.h"

namespace sky::testing {
namespace {

class DestinationTest : public MissionTest {
 protected:
  GameObject* point(const Vec3& at) { return Templates::spawn("TestDropOff", at, Quat(1, 0, 0, 0)); }
};

TEST_F(DestinationTest, ATaxiDropOffPaysThreeHundredOnceLetsThePassengerOutAtTheDoorAndStartsTheNextJob) {
  GameObject* p = point({0, 0, 20});
  Ref<GameObject> pointRef = p;
  // Held separately because the rider leaves the point's hierarchy and is removed at a different
  // time from the point.
  Ref<GameObject> rider = p->getComponent<MissionDestination>()->passenger;
  world.step(1);
  EXPECT_TRUE(shown("MainCamera/Arrow"));
  EXPECT_EQ(gpm().arrow->getComponent<MyLookAt>()->target.get(), p);
  GameObject* taxi = car({0, 0, 0});
  const int before = coins();
  // Short slices stop the car at the payment, so the door position below is still the one the
  // rider used.
  for (int i = 0; i < 90 && coins() == before; ++i) drive(taxi, {0, 0, 1}, 8, 1.0f / 30);
  ASSERT_EQ(coins(), before + 300);
  EXPECT_EQ(text("Canvas/LevelCompletePanel/Reward"), "Reward Given: 300 Coins!");
  EXPECT_FALSE(p->activeSelf());
  EXPECT_TRUE(gpm().isInvoking("taxiMission"));  // the next taxi job, 3 s after the delivery
  ASSERT_TRUE(rider);
  EXPECT_TRUE(rider->activeInHierarchy());
  EXPECT_EQ(rider->transform().parent(), nullptr);
  EXPECT_TRUE(rider->getComponent<Animator>()->getBool("walk"));
  // It got out beside the taxi's door, not at the point.
  const Vec3 door = taxi->transform().position() + Vec3(-1.6f, 0, 0.5f);
  // The offset is in world axes, which suits a car heading along +z.
  EXPECT_LT(math::distance(rider->transform().position(), door), 0.3f);

  // These drives take 4.5 s; with 0.4 s more the rider is still there at 4.9 s, and gone at 5.1 s.
  drive(taxi, {0, 0, 1}, 8, 1.5f);  // on through where the point was
  drive(taxi, {0, 0, -1}, 8, 3);   // and back
  EXPECT_EQ(coins(), before + 300);
  world.advance(0.4f);
  EXPECT_TRUE(rider);
  world.advance(0.2f);
  EXPECT_FALSE(rider);  // gone 5 s after getting out
  EXPECT_TRUE(pointRef);
  world.advance(1);
  EXPECT_FALSE(pointRef);  // and the point 6 s after
}

TEST_F(DestinationTest, ThePointStartsTheNextJobOfItsOwnKind) {
  const struct {
    MissionDestination::CarType type;
    const char* next;
  } cases[] = {{MissionDestination::CarType::Taxi, "taxiMission"},
               {MissionDestination::CarType::Bus, "busMission"},
               {MissionDestination::CarType::Ambulance, "ambulanceMission"},
               {MissionDestination::CarType::Police, "policeMission"}};
  float x = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.next);
    GameObject* p = point({x, 0, 10});
    p->getComponent<MissionDestination>()->carType = k.type;
    drive(car({x, 0, 0}), {0, 0, 1}, 8, 2);
    EXPECT_TRUE(gpm().isInvoking(k.next));
    // Cancelled so that no queued job starts while the next kind is tested.
    gpm().cancelInvoke(k.next);
    // 30 m between lanes keeps each car clear of the other points.
    x += 30;
  }
}

TEST_F(DestinationTest, AnythingButThePlayerOnlyWritesItsLogLine) {
  point({0, 0, 10});
  GameObject* stranger = car({0, 0, 0});
  // car() makes a vehicle that counts as the player; the new tag takes that away.
  stranger->setTag("Vehicle");
  stranger->setName("Bus 7");
  Log::clear();
  const int before = coins();
  drive(stranger, {0, 0, 1}, 8, 2);
  EXPECT_EQ(coins(), before);
  EXPECT_FALSE(gpm().isInvoking("taxiMission"));
  bool logged = false;
  for (const auto& line : Log::lines()) logged = logged || line.text == "other: Bus 7";
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace sky::testing
