#include "missions/MissionStarter.h"

#include "gameplay/GamePlayManager.h"
#include "gameplay/LevelManager.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

void MissionStarter::reflect(Reflector<MissionStarter>& r) {
  r.field("gpm", &MissionStarter::gpm);
  r.field("missionToShow", &MissionStarter::missionToShow);
  r.field("missionBoxPanel", &MissionStarter::missionBoxPanel);
  r.field("dialogTxt", &MissionStarter::dialogTxt);
  r.field("txtToShow", &MissionStarter::txtToShow);
  r.field("missionNumber", &MissionStarter::missionNumber);
  r.bind("showMissionBox", &MissionStarter::showMissionBox);
  r.bind("acceptMission", &MissionStarter::acceptMission);
}
SKY_REGISTER(MissionStarter)

void MissionStarter::start() {
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
  findSceneParts();
}

void MissionStarter::findSceneParts() {
  World& world = World::current();
  if (!missionBoxPanel) missionBoxPanel = world.find("MissionBox", true);
  if (missionBoxPanel && !dialogTxt)
    if (Transform* t = missionBoxPanel->transform().find("Box/Text")) dialogTxt = t->gameObject().getComponent<Text>();
  LevelManager* lm = gpm ? gpm->lm.get() : nullptr;
  const int level = missionNumber;
  if (!missionToShow && lm && level >= 1 && level <= static_cast<int>(lm->levels.size()))
    missionToShow = lm->levels[static_cast<size_t>(level - 1)];
  if (txtToShow.empty()) txtToShow = LevelManager::objectiveText(level);
  if (!missionBoxPanel) Log::warning("mission giver " + gameObject().name() + ": the scene has no MissionBox");
}

void MissionStarter::onTriggerEnter(Collider& other) {
  if (other.gameObject().compareTag("Player") && !GameConstants::isMissionStarted) showMissionBox();
}

void MissionStarter::onTriggerExit(Collider& other) {
  // Only the hero walking away closes the box: a car or pedestrian passing the giver does not.
  if (other.gameObject().compareTag("Player") && missionBoxPanel) missionBoxPanel->setActive(false);
}

void MissionStarter::showMissionBox() {
  if (dialogTxt) dialogTxt->setText(txtToShow);
  if (!missionBoxPanel) return;
  // The box is the scene's one box: its accept button takes whichever giver opened it last.
  if (Transform* t = missionBoxPanel->transform().find("Box/AcceptBtn"))
    if (auto* button = t->gameObject().getComponent<Button>()) {
      UIAction accept;
      accept.target = &gameObject();
      accept.op = "acceptMission";
      button->onClick = {accept};
    }
  missionBoxPanel->setActive(true);
}

void MissionStarter::acceptMission() {
  if (accepted_) return;  // a second click before the giver is gone
  accepted_ = true;
  if (gpm && gpm->arrow) gpm->arrow->setActive(true);
  if (gpm && gpm->objectiveTxt) {
    gpm->objectiveTxt->setText(txtToShow);
    gpm->objectiveTxt->gameObject().setActive(true);
  }
  if (missionBoxPanel) missionBoxPanel->setActive(false);
  // The mission number is the active level before the content wakes, so that the content's own timer
  // takes this mission's time limit, not the one of whatever level was active before.
  GameConstants::activeLevel = missionNumber;
  if (GameObject* content = missionToShow.get()) content->setActive(true);
  if (gpm) gpm->showNextMission();
  GameConstants::isMissionStarted = true;
  World::current().destroy(&gameObject(), kRemoveDelay);
}

}  // namespace sky
