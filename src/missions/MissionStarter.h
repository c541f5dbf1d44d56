// A free-mode mission giver standing in the city. When the hero walks into it, the mission box opens with
// the mission's text; accepting shows the mission's content (its enemies), makes its mission number the
// active level, so that the gameplay controller judges it like a story level, and has the next giver of
// the mission list appear elsewhere.
//
// A giver spawned from a template cannot name scene objects, so what it leaves unset it finds when it
// starts: the mission box is the scene's object named "MissionBox" (its text on "Box/Text", its accept
// button on "Box/AcceptBtn"), the content is the story level content of its mission number, and the text
// that level's objective.
#pragma once

#include "platform/scene.h"

#include <string>

namespace sky {

class GamePlayManager;
class Text;

class MissionStarter : public Behaviour {
  SKY_TYPE(MissionStarter, Behaviour)

  Ref<GamePlayManager> gpm;
  Ref<GameObject> missionToShow;    // the mission's content, shown when it is accepted
  Ref<GameObject> missionBoxPanel;  // the box that offers the mission
  Ref<Text> dialogTxt;              // the box's text line
  std::string txtToShow;            // the mission's text
  int missionNumber = 0;            // becomes the active level when the mission is accepted

  static constexpr float kRemoveDelay = 0.1f;  // seconds from acceptance to the giver's removal

  void showMissionBox();
  void acceptMission();

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void findSceneParts();
  bool accepted_ = false;
};

}  // namespace sky
