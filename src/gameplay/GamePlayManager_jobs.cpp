// Free-mode side jobs (taxi, bus, ambulance, police, garbage) and the mission givers.
#include "gameplay/GamePlayManager.h"

#include "gameplay/LevelManager.h"
#include "missions/Civilian.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "state/Timer.h"
#include "vehicles/HeroVehicleEntry.h"

namespace sky {

// Runs the free-mode side jobs in two stages and hands out the next mission giver. A start method
// merely schedules its job; when the delay is over, runJob checks that the hero is still on a job,
// starts the countdown and spawns a passenger who carries the drop-off. endMission undoes this for
// a failed job and leaves its message up until hideTaxiUI runs. The link between the stages is the
// hero's isMission flag and GameConstants::activePassenger. showNextMission is independent of the
// jobs and steps through the givers in a circle.
void GamePlayManager::reflectJobs(Reflector<GamePlayManager>& r) {
  r.bind("showNextMission", &GamePlayManager::showNextMission);
  r.bind("startTaxiMission", &GamePlayManager::startTaxiMission);
  r.bind("taxiMission", &GamePlayManager::taxiMission);
  r.bind("startBusMission", &GamePlayManager::startBusMission);
  r.bind("busMission", &GamePlayManager::busMission);
  r.bind("startAmbulanceMission", &GamePlayManager::startAmbulanceMission);
  r.bind("ambulanceMission", &GamePlayManager::ambulanceMission);
  r.bind("startPoliceMission", &GamePlayManager::startPoliceMission);
  r.bind("policeMission", &GamePlayManager::policeMission);
  r.bind("startGarbageMission", &GamePlayManager::startGarbageMission);
  r.bind("garbageMission", &GamePlayManager::garbageMission);
  r.bind("endMission", &GamePlayManager::endMission);
  r.bind("hideTaxiUI", &GamePlayManager::hideTaxiUI);
}

namespace {

constexpr float kJobStartDelay = 3;
constexpr float kJobSeconds = 150;

// The hero's vehicle-entry behaviour says whether he is on a side job (its flag `isMission`). A hero
// without one can take no job; that is a fault of the scene, said once.
HeroVehicleEntry* heroEntry(const Ref<GameObject>& player) {
  HeroVehicleEntry* entry = player ? player->getComponent<HeroVehicleEntry>() : nullptr;
  // Being static, the flag is shared by all controllers and survives a scene reload, so the
  // warning appears once per run of the program.
  static bool told = false;
  if (!entry && !told) {
    told = true;
    Log::warning("side jobs: the gameplay controller's player has no HeroVehicleEntry");
  }
  return entry;
}

}  // namespace

// These five do no checking of their own. The hero's state is read when the delayed call runs, not
// when it is scheduled, and the string has to match a name bound in reflectJobs.
void GamePlayManager::startTaxiMission() { invoke("taxiMission", kJobStartDelay); }
void GamePlayManager::startBusMission() { invoke("busMission", kJobStartDelay); }
void GamePlayManager::startAmbulanceMission() { invoke("ambulanceMission", kJobStartDelay); }
void GamePlayManager::startPoliceMission() { invoke("policeMission", kJobStartDelay); }
void GamePlayManager::startGarbageMission() { invoke("garbageMission", kJobStartDelay); }

namespace {
// What differs between the jobs, so that one runJob can serve them all. The passenger is a pointer
// to a LevelManager member, which lets these constants exist before a level is loaded; runJob
// applies it to the current loader.
struct JobKind {
  const char* line;
  TemplateRef LevelManager::*passenger;
  bool toHospital;
};
const JobKind kTaxi{"Job: Pick Up Waiting Passenger for a Taxi!", &LevelManager::taxiPassengers, false};
const JobKind kBus{"Job: Pick Up School Children from their School!", &LevelManager::busPassengers, false};
const JobKind kAmbulance{"Job: Pick Up Injured Civilian & drop to Hospital!", &LevelManager::ambulancePassengers,
                         true};
const JobKind kGarbage{"Job: Pick Up Garbage From Around the City!", &LevelManager::garbage, false};
const JobKind kPolice{"Job: Pick Up Waiting Police Officer!", &LevelManager::policePassengers, false};

// Shared body of the five jobs. The hero's flag is tested before anything is shown or spawned, so
// a job given up during the delay leaves no trace.
void runJob(GamePlayManager& gpm, const JobKind& kind) {
  HeroVehicleEntry* entry = heroEntry(gpm.player);
  if (!entry || !entry->isMission) return;  // he left the vehicle during the start delay
  if (gpm.jobTxt) {
    gpm.jobTxt->setText(kind.line);
    gpm.jobTxt->gameObject().setActive(true);
  }
  LevelManager* lm = gpm.lm.get();
  if (!lm || lm->taxiPassengerSP.empty()) {
    Log::warning("side job: the level loader has no pick-up points");
    return;
  }
  // One index serves both lists: a draw of 3 pairs pick-up point 3 with destination 3, so the two
  // lists must be kept in the same order. The empty check above guarantees there is something to
  // draw from.
  gpm.tmpRand = Random::range(0, static_cast<int>(lm->taxiPassengerSP.size()));
  if (gpm.jobTime) {
    gpm.jobTime->gameObject().setActive(true);  // the job's countdown and its text
    gpm.jobTime->startTimer(kJobSeconds);
  }
  GameObject* dropOff = nullptr;
  // An ambulance job ignores the drawn index for its destination. For the others, a destination
  // list shorter than the pick-up list leaves dropOff null: with 6 pick-ups and 4 destinations, a
  // draw of 5 has none.
  if (kind.toHospital) dropOff = lm->ambulanceDest.get();
  else if (gpm.tmpRand < static_cast<int>(lm->taxiPassengerDest.size()))
    dropOff = lm->taxiPassengerDest[static_cast<size_t>(gpm.tmpRand)].get();
  GameObject* at = lm->taxiPassengerSP[static_cast<size_t>(gpm.tmpRand)].get();
  if (!at) return;
  // The member pointer picks this job's template out of the loader, for example taxiPassengers for
  // kTaxi.
  GameObject* copy = Templates::spawn(lm->*kind.passenger, at->transform().position(), at->transform().rotation());
  if (!copy) return;
  // The passenger takes its drop-off location with it.
  if (auto* rider = copy->getComponent<Civilian>()) rider->passengerDest = dropOff;
  else Log::warning("side job: the template '" + (lm->*kind.passenger).name + "' has no Civilian");
  // Remembered globally so that endMission can remove this passenger if the job fails.
  GameConstants::activePassenger = copy;
}
}  // namespace

void GamePlayManager::taxiMission() { runJob(*this, kTaxi); }
void GamePlayManager::busMission() { runJob(*this, kBus); }
void GamePlayManager::ambulanceMission() { runJob(*this, kAmbulance); }
void GamePlayManager::garbageMission() { runJob(*this, kGarbage); }
void GamePlayManager::policeMission() { runJob(*this, kPolice); }

// Ends a job as failed. The message stays visible for a delay of 2, after which hideTaxiUI takes
// it down.
void GamePlayManager::endMission() {
  if (jobTxt) {
    jobTxt->setText("MISSION FAILED!");
    jobTxt->gameObject().setActive(true);
  }
  if (jobTime) {
    jobTime->stop = true;
    if (jobTime->text) jobTime->text->setText("00:00");
  }
  invoke("hideTaxiUI", 2);
  // Clearing the flag also cancels a job still waiting out its start delay, because runJob returns
  // when it finds isMission false.
  if (HeroVehicleEntry* entry = heroEntry(player)) entry->isMission = false;
  if (arrow) arrow->setActive(false);
  if (GameObject* passenger = GameConstants::activePassenger.get()) World::current().destroy(passenger);
}

void GamePlayManager::hideTaxiUI() {
  if (jobTxt) jobTxt->gameObject().setActive(false);
  // This is the controller's own taxiPassenger, a different reference from the activePassenger
  // that endMission destroys.
  if (GameObject* p = taxiPassenger.get()) World::current().destroy(p);
}

void GamePlayManager::showNextMission() {
  LevelManager* loader = lm.get();
  if (!loader || !loader->missionDestinations || !loader->missionStartPoints) return;
  const int c = static_cast<int>(loader->missionDestinations->transform().childCount());
  const int starts = static_cast<int>(loader->missionStartPoints->transform().childCount());
  // Either count being zero would leave no valid index to pass to spawnGiver. Returning here also
  // keeps missionCount unchanged.
  if (c == 0 || starts == 0) return;
  GameConstants::missionCount += 1;
  // Wraps to the first giver after the last: with 5 givers, 4 becomes 5 and then 0. The start
  // point is random, so the same place can come up twice running.
  if (GameConstants::missionCount >= c) GameConstants::missionCount = 0;
  const int r = Random::range(0, starts);
  loader->spawnGiver(GameConstants::missionCount, r);
}

void GamePlayManager::toggleInjuredCivilian(int val, bool shouldShow) {
  // The negative test has to come before the cast below, which would turn -1 into a huge index.
  if (val < 0 || val >= static_cast<int>(injuredCivilian.size())) return;
  if (GameObject* c = injuredCivilian[static_cast<size_t>(val)].get()) c->setActive(shouldShow);
}

}  // namespace sky
