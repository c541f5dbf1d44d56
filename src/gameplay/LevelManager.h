// Prepares the gameplay scene for the chosen mode: a story level's content, the hero's start point and
// the objective dialog, or the free mode's mission givers spread over the city. It also holds the scene
// references the side jobs draw from.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class GamePlayManager;

class LevelManager : public Behaviour {
  SKY_TYPE(LevelManager, Behaviour)

  bool testMode = false;  // override the player's choices with mode, level, character and power
  Ref<GamePlayManager> gpm;
  std::vector<Ref<GameObject>> levels;          // element i: the content of story level i + 1
  std::vector<Ref<GameObject>> startingPoints;  // element i: the hero's start of story level i + 1
  TemplateRef taxiPassengers;
  TemplateRef policePassengers;
  TemplateRef ambulancePassengers;
  TemplateRef busPassengers;
  TemplateRef garbage;
  std::vector<Ref<GameObject>> taxiPassengerSP;    // pick-up points of the side jobs
  std::vector<Ref<GameObject>> taxiPassengerDest;  // drop-off points; element i belongs to pick-up i
  Ref<GameObject> ambulanceDest;                   // the hospital
  Ref<GameObject> freeModeStart;                   // where the hero stands when the free mode starts
  Ref<GameObject> missionStartPoints;              // children: where mission givers may appear
  Ref<GameObject> missionDestinations;             // children (inactive): the mission givers, in order
  int mode = 1;
  int level = 1;
  int character = 1;
  int power = 1;

  static constexpr int kLevelCount = 13;
  static constexpr int kGiversAtStart = 7;
  static constexpr float kHeroMaxHealth = 150;
  // The objective text of a story level, or "" outside 1..13.
  static const char* objectiveText(int level);

  void loadLevel();
  void loadMissions();
  void setCamDistance();
  // Spawns a copy of mission giver `giver` (a child of missionDestinations) at
  // child `at` of missionStartPoints, active. nullptr (with a log line) when either is missing.
  GameObject* spawnGiver(int giver, int at);

  void awake() override;
  void start() override;

 private:
  // GameConstants::isDead as the previous play left it, read before the controller's start clears it.
  bool wasDead_ = false;
};

}  // namespace sky
