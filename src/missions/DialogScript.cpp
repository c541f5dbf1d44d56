/*
 * Opens and closes the dialog by switching its own object on and off, while the animator's
 * "complete" bool selects the closing pose.
 */
#include "missions/DialogScript.h"

#include "gameplay/GamePlayManager.h"
#include "platform/animation.h"
#include "platform/ui.h"

namespace sky {

void DialogScript::reflect(Reflector<DialogScript>& r) {
  r.field("dialogText", &DialogScript::dialogText);
  r.field("gpm", &DialogScript::gpm);
  r.bind("showMission", &DialogScript::showMission);
  r.bind("scaleDown", &DialogScript::scaleDown);
  r.bind("hideDialog", &DialogScript::hideDialog);
}
SKY_REGISTER(DialogScript)

void DialogScript::start() {
  if (!gpm) gpm = World::current().findObjectOfType<GamePlayManager>(true);
}

void DialogScript::showMission(const std::string& txt) {
  // The text is set before the object is switched on, so the previous mission's text does not show
  // first.
  if (dialogText) dialogText->setText(txt);
  gameObject().setActive(true);
  // A dialog shown again opens fresh, not in its closed pose.
  if (auto* animator = gameObject().getComponentInChildren<Animator>(true)) animator->setBool("complete", false);
}

void DialogScript::scaleDown() {
  if (auto* animator = gameObject().getComponentInChildren<Animator>(true)) animator->setBool("complete", true);
  // Hiding is delayed because switching the object off at once would cut the animation short.
  invoke("hideDialog", kCloseSeconds);
}

void DialogScript::hideDialog() { gameObject().setActive(false); }

}  // namespace sky
