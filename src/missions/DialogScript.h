// The mission dialog box of the gameplay screen: shows a mission text and closes with a short animation.
#pragma once

#include "platform/scene.h"

#include <string>

namespace sky {

class GamePlayManager;
class Text;

class DialogScript : public Behaviour {
  SKY_TYPE(DialogScript, Behaviour)

  Ref<Text> dialogText;
  Ref<GamePlayManager> gpm;

  static constexpr float kCloseSeconds = 1.2f;

  // Sets the text and shows the dialog.
  void showMission(const std::string& txt);
  // Starts the close animation ("complete" on the animator below the dialog) and hides the dialog
  // 1.2 seconds later.
  void scaleDown();
  void hideDialog();

  void start() override;
};

}  // namespace sky
