#include "missions/MissionDestination.h"

#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/kits/vehicle/vehicle_controller.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "state/Timer.h"
#include "weapons/MyLookAt.h"

namespace sky {

void MissionDestination::reflect(Reflector<MissionDestination>& r) {
  r.field("gpm", &MissionDestination::gpm);
  r.field("passenger", &MissionDestination::passenger);
  r.enumField("type", &MissionDestination::carType,
              {{"Taxi", CarType::Taxi},
               {"Bus", CarType::Bus},
               {"Ambulance", CarType::Ambulance},
               {"GarbageTruck", CarType::GarbageTruck},
               {"Police", CarType::Police},
               {"none", CarType::none}});
}
SKY_REGISTER(MissionDestination)

namespace {

// The point beside the door of the vehicle that `o` is part of, or nullptr.
GameObject* dropOffPointOf(GameObject& o) {
  auto* vehicle = o.getComponentInParent<VehicleController>();
  return vehicle ? vehicle->dropOffPoint.get() : nullptr;
}

}  // namespace

void MissionDestination::start() {
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
  if (!gpm || !gpm->arrow) return;
  if (auto* look = gpm->arrow->getComponent<MyLookAt>()) look->target = &gameObject();
  gpm->arrow->setActive(true);
}

void MissionDestination::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  Log::info("other: " + o.name());
  if (paid_ || !gameObject().compareTag("next") || !o.compareTag("Player")) return;
  paid_ = true;
  World& world = World::current();

  const bool carriesSomeone = carType == CarType::Taxi || carType == CarType::Bus || carType == CarType::Ambulance ||
                              carType == CarType::Police;
  if (carriesSomeone) {
    letPassengerOut(o);
    gameObject().setActive(false);
    if (gpm) switch (carType) {
        case CarType::Taxi: gpm->startTaxiMission(); break;
        case CarType::Bus: gpm->startBusMission(); break;
        case CarType::Ambulance: gpm->startAmbulanceMission(); break;
        case CarType::Police: gpm->startPoliceMission(); break;
        default: break;
      }
    if (GameObject* p = passenger.get()) world.destroy(p, kPassengerSeconds);
  } else {
    // A garbage run (or a point of no job) starts no next job. Its delivery still ends the job: the
    // countdown stops, so a finished run cannot time out into a game over, and the point pays only once.
    gameObject().setActive(false);
    if (gpm) {
      if (gpm->jobTime) gpm->jobTime->stop = true;
      if (gpm->jobTxt) gpm->jobTxt->gameObject().setActive(false);
      if (gpm->arrow) gpm->arrow->setActive(false);
    }
  }
  world.destroy(&gameObject(), kPointSeconds);

  if (gpm && gpm->completionRewardTxt) gpm->completionRewardTxt->setText("Reward Given: 300 Coins!");
  SettingsStore::setInt(GameConstants::currency, SettingsStore::getInt(GameConstants::currency, 0) + kReward);
  SettingsStore::save();
}

void MissionDestination::letPassengerOut(GameObject& vehicle) {
  GameObject* p = passenger.get();
  if (!p) return;
  const GameObject* door = dropOffPointOf(vehicle);
  const Transform& at = door ? door->transform() : transform();
  p->transform().setParent(nullptr, true);
  p->transform().setPositionAndRotation(at.position(), at.rotation());
  p->setActive(true);
  if (auto* animator = p->getComponent<Animator>()) animator->setBool("walk", true);
  // Away from the door, on the pavement if there is a walkable mesh here.
  if (auto* agent = p->getComponent<NavMeshAgent>()) {
    agent->warp(at.position());
    agent->setDestination(at.position() + at.forward() * kWalkOffDistance);
  }
}

}  // namespace sky
