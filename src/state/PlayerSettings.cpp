/*
 * Reads and writes the integer settings through SettingsStore, clamping in both directions.
 * applyStored then hands the stored volumes and graphics choices to the audio and graphics
 * systems, turning percentages into fractions.
 */
#include "state/PlayerSettings.h"

#include "platform/audio.h"
#include "platform/render_components.h"
#include "platform/settings_store.h"

#include <algorithm>

namespace sky {

std::string PlayerSettings::layoutKey(const std::string& control, const char* what) {
  return "layout." + control + "." + what;
}

int32_t PlayerSettings::get(const IntKey& k) {
  // Clamped on reading too, so a stored renderScale of 400 comes back as 100.
  return std::clamp(SettingsStore::getInt(k.key, k.def), k.min, k.max);
}

void PlayerSettings::set(const IntKey& k, int32_t value) {
  SettingsStore::setInt(k.key, std::clamp(value, k.min, k.max));
  SettingsStore::save();
}

// set only stores, so a changed volume or graphics choice needs this call afterwards to take
// effect.
void PlayerSettings::applyStored() {
  Audio::setMusicVolume(static_cast<float>(get(musicVolume)) / 100.0f);
  Audio::setSoundVolume(static_cast<float>(get(soundVolume)) / 100.0f);
  GraphicsSettings& g = graphicsSettings();
  g.shadows = get(shadows) == 1;
  g.drawDistance = static_cast<float>(get(drawDistance)) / 100.0f;
  g.renderScale = static_cast<float>(get(renderScale)) / 100.0f;
}

}  // namespace sky
