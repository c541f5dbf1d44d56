// The privacy question of the main menu. Accepting stores "privacy" 1, starts the advert service with
// consent and spawns the analytics object; declining starts the advert service without consent and
// stores nothing, so the question comes back on the next visit.
#pragma once

#include "platform/scene.h"

#include <optional>
#include <string>

namespace sky {

class PrivacyPolicy : public Behaviour {
  SKY_TYPE(PrivacyPolicy, Behaviour)

  Ref<GameObject> privacyPanel;
  std::string privacyLink;  // the policy's web page
  TemplateRef GA;           // the analytics service's object

  // The runner's --consent: the answer the panel gets at its first start in this run, as if the player
  // had pressed the button. Used once.
  static std::optional<bool> presetAnswer;

  void acceptPolicy();
  void declinePolicy();
  void togglePrivacyPanel(bool val);
  void visitWebsite();
  // Delayed-call targets.
  void banner();
  void gameAnalyticsStart();

  void start() override;
};

}  // namespace sky
