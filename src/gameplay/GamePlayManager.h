// The hub of the gameplay scene: one per "GamePlay" scene, found by type by every gameplay behaviour
// (their field `gpm`). It holds the scene's hero, cameras, canvases, panels, buttons and texts, checks
// every frame whether the level is complete or failed, runs the completion and failure sequences with
// their coins, adverts and analytics, and offers pause, restart, next level, rating and the rewarded
// skip.
//
// One class over several files, one per concern:
//   GamePlayManager.cpp             fields, scene start, the frame, pause, rating, scene changes
//   GamePlayManager_completion.cpp  completion, failure, rewards, the rewarded-video skip, play time
//   GamePlayManager_powers.cpp      hero power buttons and swing controls
//   GamePlayManager_jobs.cpp        free-mode side jobs and mission givers
//   GamePlayManager_stars.cpp       wanted stars
//   GamePlayManager_vehicles.cpp    tank and helicopter switching
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class AudioSource;
class DialogScript;
class Image;
class LevelManager;
class Text;
class Timer;

class GamePlayManager : public Behaviour {
  SKY_TYPE(GamePlayManager, Behaviour)

  // Scene references and designer values, in declaration order.
  Ref<GameObject> player;
  Ref<GameObject> tank;
  Ref<GameObject> heli;
  Ref<GameObject> mainCam;
  Ref<GameObject> tankCam;
  Ref<GameObject> heliCam;
  Ref<GameObject> storeCam;
  Ref<GameObject> playerCanvas;
  Ref<GameObject> tankCanvas;
  Ref<GameObject> heliCanvas;
  Ref<GameObject> arrow;
  Ref<GameObject> minimap;
  Ref<GameObject> pausePanel;
  Ref<GameObject> levelFailPanel;
  Ref<GameObject> levelCompletePanel;
  Ref<GameObject> confirmPanel;
  Ref<GameObject> rateUsPanel;
  Ref<GameObject> nextBtn;
  Ref<GameObject> skipBtn;
  std::vector<Ref<GameObject>> injuredCivilian;
  Ref<GameObject> taxiPassenger;
  Ref<GameObject> crosshair;
  Ref<GameObject> swingBtn;
  Ref<GameObject> jumpBtn;
  Ref<GameObject> airThrowBtn;
  TemplateRef fireFromAboveObj;
  Ref<GameObject> fireFromAboveBtn;
  TemplateRef haduKinObj;
  Ref<GameObject> haduKinPOS;
  Ref<GameObject> haduKinBtn;
  TemplateRef electroKinObj;
  Ref<GameObject> electroKinBtn;
  std::vector<Ref<GameObject>> storeCanvas;  // 0 the shop frame, 1 the hero shop, 2 the power shop
  Ref<GameObject> mainCanvas;
  Ref<LevelManager> lm;
  Ref<DialogScript> dialogScript;
  Ref<Text> rewardText;
  Ref<Text> completionRewardTxt;
  Ref<Text> playerCurrency;
  Ref<GameObject> policeParentObj;
  std::vector<Ref<GameObject>> stars;  // 5 icons, element 0 the first star
  Ref<AudioSource> cashSound;
  Ref<GameObject> coolingProgressBar;
  Ref<Image> coolingLoadingBar;
  Ref<GameObject> LCMMBtn;
  Ref<GameObject> LCRestartBtn;
  Ref<Text> objectiveTxt;
  Ref<Text> jobTxt;
  Ref<Timer> jobTime;
  bool oneTimeCheck = false;  // the completion or failure has been scheduled by the frame's check
  bool adCheck = false;       // the completion or failure sequence has run
  Ref<GameObject> nativeAd;
  Ref<GameObject> iconAd;
  bool isSet = false;
  std::vector<Ref<GameObject>> heroNames, heroImages, powersInHero;
  int tmpRand = 0;
  float force = 5;  // forward speed given each frame while swinging, m/s
  Ref<GameObject> failCam;

  // The enemy count that completes a story level, or -1 for none (rescue levels).
  static int completionTarget(int level);
  // The coins a story level pays, 0 for none.
  static int levelReward(int level);

  // Completion and failure.
  void LevelComplete();
  void GameOver();
  void giveReward();
  void resetComplete();
  void nextLevel();
  void showFailCam();
  void showFailDialog();
  // Panel controls.
  void completeContinue();
  void restartGame();
  void toMainMenu();
  void gotoLevelSelection();
  void pauseGame();
  void resumeGame();
  void testing1();
  void toggleConfirmPanel(bool val);
  void toggleRatePanel(bool val);
  void RateUs();
  // The rewarded-video skip.
  void ShowRewardedAd();
  void failure();
  void loadRewardedVideo();
  void loadRewardListener();
  void testReward(int placement);
  // The in-game shop closes.
  void hideStoreCanvas();
  // Reports the minutes played.
  void logGameTime();
  // The analytics bucket of a play time, or "" for none.
  static std::string minutesBucket(float minutes);

  // Hero powers and swing controls (GamePlayManager_powers.cpp).
  void loadPowerSystem();
  void hadukin(bool val);
  void showHadukin();
  void ResetHadukin();
  void showHadukin2();
  void ResetHadukin2();
  void showHadukin3();
  void ResetHadukin3();
  void toggleAirThrow(bool val);
  void toggleSwing(bool val);
  void toggleResetGrapling(bool val);
  void setSmoothDamp(int val);
  void resetRigidBody();
  void resetRigidBody2();
  void camDistance();
  // Wanted stars (GamePlayManager_stars.cpp).
  void handleStars();
  void set5Stars();
  void coolDown();
  // One physics step of a wanted hero in a cooling zone: shows the cooling ring and fills it (10 s for a
  // full ring); once full, hides and empties it and runs coolDown. True on the step that cleared.
  bool coolingStep();

  // Free-mode side jobs and mission givers (GamePlayManager_jobs.cpp).
  void showNextMission();
  void startTaxiMission();
  void taxiMission();
  void startBusMission();
  void busMission();
  void startAmbulanceMission();
  void ambulanceMission();
  void startPoliceMission();
  void policeMission();
  void startGarbageMission();
  void garbageMission();
  void endMission();
  void hideTaxiUI();
  void toggleInjuredCivilian(int val, bool shouldShow);

  // Tank and helicopter (GamePlayManager_vehicles.cpp).
  void enterTank();
  void exitTank();
  void enterHeli();
  void exitHeli();
  // The minimap's full-screen map opened / closed (its onOpen / onClose).
  void bigMapOpened();
  void bigMapClosed();
  void setCarCameraProperties(float dist, float height, float angle);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;
  void onApplicationQuit() override;
  // Leaving the app pauses a running play; only the player's resume goes on.
  void onApplicationPause(bool paused) override;

 private:
  // Named-operation registration of the files by concern; all called from GamePlayManager::reflect.
  static void reflectCompletion(Reflector<GamePlayManager>& r);
  static void reflectPowers(Reflector<GamePlayManager>& r);
  static void reflectStars(Reflector<GamePlayManager>& r);
  static void reflectJobs(Reflector<GamePlayManager>& r);
  static void reflectVehicles(Reflector<GamePlayManager>& r);

  // The native and icon adverts of the result panels, when the device is online.
  void showResultAdverts();
  void swingAndJumpButtons();
  void swingPush();

  int rewardSubscription_ = 0;
};

}  // namespace sky
