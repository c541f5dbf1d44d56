// A whole taxi job from the driver's seat, in the small gameplay scene with the game's own passenger and
// drop-off templates and a real car: sitting down starts it, the passenger walks up and gets in, the
// drop-off pays and the next job begins; getting out on the way fails it.
#include "MissionWorld.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/kits/vehicle/vehicle_camera.h"
#include "platform/scene/data/scene_data.h"
#include "vehicles/HeroVehicleEntry.h"

namespace sky::testing {
namespace {

using Stage = VehicleEntry::Stage;

class TaxiJobTest : public MissionTest {
 protected:
  void SetUp() override {
    MissionTest::SetUp();
    scenedata::installProviders();  // TaxiPassenger, TaxiDropOff and what they are made of
    lm().taxiPassengers = TemplateRef{"TaxiPassenger"};
    // Eleven pick-ups 14 m ahead of the taxi, each with its drop-off 60 m on.
    for (int i = 0; i < 11; ++i) {
      GameObject* pick = world.createObject("PickUp" + std::to_string(i));
      pick->transform().setPosition({0.3f * static_cast<float>(i - 5), 0, 14});
      lm().taxiPassengerSP.push_back(pick);
      GameObject* drop = world.createObject("DropOff" + std::to_string(i));
      drop->transform().setPosition({0, 0, 60});
      lm().taxiPassengerDest.push_back(drop);
    }
    hero = gpm().player.get();
    hero->transform().setPosition({-6, 0, 0});
    ThirdPersonController::addBody(*hero);
    entry = hero->addComponent<HeroVehicleEntry>();
    entry->mainCamera = gpm().mainCam;
    gpm().mainCam->addComponent<VehicleCamera>()->setEnabled(false);
    taxi = makeCar(world, {0, 0.05f, 0}, 0, VehicleController::CarType::Taxi, "Taxi");
    world.step(10, 0.02f);
  }
  void sitDown() {
    ASSERT_TRUE(entry->enter(*taxi));
    for (int i = 0; i < 400 && entry->status != Stage::Sit; ++i) world.step(1, 0.02f);
    ASSERT_EQ(entry->status, Stage::Sit);
    taxi->controllable = false;  // the test drives
  }
  void getOut() {
    ASSERT_TRUE(entry->exit());
    for (int i = 0; i < 400 && entry->status != Stage::Idle; ++i) world.step(1, 0.02f);
    ASSERT_EQ(entry->status, Stage::Idle);
  }
  std::vector<GameObject*> passengers() { return world.findAllWithTag("passenger"); }

  GameObject* hero = nullptr;
  HeroVehicleEntry* entry = nullptr;
  VehicleController* taxi = nullptr;
};

TEST_F(TaxiJobTest, SittingDownStartsTheJobThePassengerBoardsTheDropOffPaysAndTheNextJobBegins) {
  sitDown();
  world.advance(3.2f);
  EXPECT_EQ(text("Canvas/JobText"), "Job: Pick Up Waiting Passenger for a Taxi!");
  ASSERT_EQ(passengers().size(), 1u);  // one job, one passenger
  EXPECT_NEAR(gpm().jobTime->timeLeft, 150, 0.5f);
  Ref<GameObject> waiting = passengers()[0];

  world.advance(12);  // it walks up to the taxi and gets in
  ASSERT_FALSE(waiting);
  EXPECT_EQ(text("Canvas/JobText"), "Job: Drop the Passenger at the Destination!");
  const int index = gpm().tmpRand;
  EXPECT_GT(gpm().jobTime->timeLeft, (index >= 7 && index <= 10 ? 300 : 150) - 12.5f);
  GameObject* point = GameConstants::activePassenger.get();
  ASSERT_NE(point, nullptr);
  EXPECT_NEAR(point->transform().position().z, 60, 1e-3f);

  const int before = coins();
  taxi->setInput(0.5f, 0);
  for (int i = 0; i < 30 * 20 && coins() == before; ++i) world.step(1);
  taxi->stop();
  EXPECT_EQ(coins(), before + 300);
  EXPECT_TRUE(entry->isMission);
  world.advance(3.2f);  // the next taxi job
  EXPECT_EQ(text("Canvas/JobText"), "Job: Pick Up Waiting Passenger for a Taxi!");
  EXPECT_EQ(passengers().size(), 1u);
}

TEST_F(TaxiJobTest, GettingOutOnTheWayFailsTheJobAndTakesItsDropOffAway) {
  sitDown();
  world.advance(3.2f);
  world.advance(12);
  ASSERT_TRUE(passengers().empty());
  Ref<GameObject> point = GameConstants::activePassenger;
  ASSERT_TRUE(point);
  getOut();
  EXPECT_EQ(text("Canvas/JobText"), "MISSION FAILED!");
  EXPECT_TRUE(gpm().jobTime->stop);
  EXPECT_EQ(gpm().jobTime->text->text, "00:00");
  world.step(1);
  EXPECT_FALSE(point);
  world.advance(2.1f);
  EXPECT_FALSE(shown("Canvas/JobText"));
  EXPECT_FALSE(entry->isMission);

  sitDown();  // a new job on getting in again
  world.advance(3.2f);
  EXPECT_EQ(text("Canvas/JobText"), "Job: Pick Up Waiting Passenger for a Taxi!");
  EXPECT_EQ(passengers().size(), 1u);
}

}  // namespace
}  // namespace sky::testing
