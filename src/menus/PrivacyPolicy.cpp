/*
 * Settles the advert consent when the scene starts, or leaves the panel for the player to answer.
 * A stored acceptance is replayed through acceptPolicy(), so the services start the same way as
 * after a button press. Either answer hides the panel, initializes the advert service first and
 * asks for the banner 1.5 s later.
 */
#include "menus/PrivacyPolicy.h"

#include "platform/device.h"
#include "platform/settings_store.h"
#include "services/AdHandler.h"
#include "state/GameConstants.h"

namespace sky {

std::optional<bool> PrivacyPolicy::presetAnswer;

void PrivacyPolicy::reflect(Reflector<PrivacyPolicy>& r) {
  r.field("privacyPanel", &PrivacyPolicy::privacyPanel);
  r.field("privacyLink", &PrivacyPolicy::privacyLink);
  r.field("GA", &PrivacyPolicy::GA);
  r.bind("acceptPolicy", &PrivacyPolicy::acceptPolicy);
  r.bind("declinePolicy", &PrivacyPolicy::declinePolicy);
  r.bind("togglePrivacyPanel", &PrivacyPolicy::togglePrivacyPanel);
  r.bind("visitWebsite", &PrivacyPolicy::visitWebsite);
  r.bind("banner", &PrivacyPolicy::banner);
  r.bind("gameAnalyticsStart", &PrivacyPolicy::gameAnalyticsStart);
}
SKY_REGISTER(PrivacyPolicy)

void PrivacyPolicy::start() {
  if (SettingsStore::getInt(GameConstants::privacy, 0) == 1) {
    acceptPolicy();
    // The stored acceptance wins, and the preset is dropped so that a later visit cannot apply it.
    presetAnswer.reset();
    return;
  }
  if (presetAnswer) {
    const bool yes = *presetAnswer;
    presetAnswer.reset();
    if (yes) acceptPolicy();
    else declinePolicy();
  }
}

void PrivacyPolicy::acceptPolicy() {
  togglePrivacyPanel(false);
  AdHandler::initializeSDK(true);
  invoke("banner", 1.5f);
  // Queued second but due first: analytics after 0.2 s, the banner after 1.5 s.
  invoke("gameAnalyticsStart", 0.2f);
  SettingsStore::setInt(GameConstants::privacy, 1);
  SettingsStore::save();
}

void PrivacyPolicy::declinePolicy() {
  togglePrivacyPanel(false);
  AdHandler::initializeSDK(false);
  invoke("banner", 1.5f);
}

void PrivacyPolicy::togglePrivacyPanel(bool val) {
  if (privacyPanel) privacyPanel->setActive(val);
}

void PrivacyPolicy::visitWebsite() { Device::openURL(privacyLink); }

void PrivacyPolicy::banner() { AdHandler::showBanner(); }

void PrivacyPolicy::gameAnalyticsStart() {
  if (!GA.empty()) Templates::spawn(GA, Vec3(0), Quat(1, 0, 0, 0));
}

}  // namespace sky
