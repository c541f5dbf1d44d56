/*
 * Edits the stored player settings and the layout of the on-screen controls. Each setter writes
 * one value, applies the stored settings except for look sensitivity and the floating stick, and
 * calls refresh(), which reads the store back into the widgets. The layout works against homes
 * recorded in awake(): opening the editor places each control at its home plus the stored offset,
 * the size buttons change only the rect, and closing turns the rects back into offsets and
 * percentages. Only closing or resetting therefore writes the layout keys.
 */
#include "menus/SettingsPanel.h"

#include "platform/settings_store.h"
#include "platform/ui.h"
#include "state/PlayerSettings.h"

#include <cmath>

namespace sky {

using PS = PlayerSettings;

void SettingsPanel::reflect(Reflector<SettingsPanel>& r) {
  r.field("musicSlider", &SettingsPanel::musicSlider);
  r.field("soundSlider", &SettingsPanel::soundSlider);
  r.field("sensitivitySlider", &SettingsPanel::sensitivitySlider);
  r.field("drawDistanceSlider", &SettingsPanel::drawDistanceSlider);
  r.field("renderScaleSlider", &SettingsPanel::renderScaleSlider);
  r.field("musicValue", &SettingsPanel::musicValue);
  r.field("soundValue", &SettingsPanel::soundValue);
  r.field("sensitivityValue", &SettingsPanel::sensitivityValue);
  r.field("drawDistanceValue", &SettingsPanel::drawDistanceValue);
  r.field("renderScaleValue", &SettingsPanel::renderScaleValue);
  r.field("shadowsLabel", &SettingsPanel::shadowsLabel);
  r.field("floatingLabel", &SettingsPanel::floatingLabel);
  r.field("layoutEditor", &SettingsPanel::layoutEditor);
  r.field("controls", &SettingsPanel::controls);
  r.field("selectedLabel", &SettingsPanel::selectedLabel);
  r.bind("setMusic", &SettingsPanel::setMusic);
  r.bind("setSound", &SettingsPanel::setSound);
  r.bind("setSensitivity", &SettingsPanel::setSensitivity);
  r.bind("setDrawDistance", &SettingsPanel::setDrawDistance);
  r.bind("setRenderScale", &SettingsPanel::setRenderScale);
  r.bind("toggleShadows", &SettingsPanel::toggleShadows);
  r.bind("toggleFloatingStick", &SettingsPanel::toggleFloatingStick);
  r.bind("openLayout", &SettingsPanel::openLayout);
  r.bind("closeLayout", &SettingsPanel::closeLayout);
  r.bind("resetLayout", &SettingsPanel::resetLayout);
  r.bind("selectControl", &SettingsPanel::selectControl);
  r.bind("growControl", &SettingsPanel::growControl);
  r.bind("shrinkControl", &SettingsPanel::shrinkControl);
}
SKY_REGISTER(SettingsPanel)

namespace {
// Rounds to the nearest whole number, halves away from zero, so 49.5 is stored as 50.
int32_t rounded(float v) { return static_cast<int32_t>(std::lround(v)); }

void show(const Ref<Slider>& slider, const Ref<Text>& text, int32_t value, const char* unit) {
  // The slider is moved without running its bindings: only the player's changes are written back.
  if (slider) slider->value = static_cast<float>(value);
  if (text) text->setText(std::to_string(value) + unit);
}
}  // namespace

// Captures each control's position and size before placeControls() can move it; later offsets and
// percentages are measured from these homes. A control without a UIRect gets a zero size, which
// the size and store steps test for before dividing.
void SettingsPanel::awake() {
  for (auto& c : controls) {
    if (!c) continue;
    auto* r = c->getComponent<UIRect>();
    homes_.push_back({c, r ? r->position : Vec2(0), r ? r->size : Vec2(0)});
  }
}

void SettingsPanel::onEnable() { refresh(); }

void SettingsPanel::refresh() {
  show(musicSlider, musicValue, PS::get(PS::musicVolume), "%");
  show(soundSlider, soundValue, PS::get(PS::soundVolume), "%");
  show(sensitivitySlider, sensitivityValue, PS::get(PS::lookSensitivity), "%");
  show(drawDistanceSlider, drawDistanceValue, PS::get(PS::drawDistance), "%");
  show(renderScaleSlider, renderScaleValue, PS::get(PS::renderScale), "%");
  if (shadowsLabel) shadowsLabel->setText(PS::get(PS::shadows) == 1 ? "SHADOWS: ON" : "SHADOWS: OFF");
  if (floatingLabel)
    floatingLabel->setText(PS::get(PS::floatingStick) == 1 ? "FLOATING STICK: ON" : "FLOATING STICK: OFF");
  if (selectedLabel) selectedLabel->setText(selected_.empty() ? "Drag a control to move it" : "Size of " + selected_);
}

void SettingsPanel::setMusic(float percent) {
  PS::set(PS::musicVolume, rounded(percent));
  PS::applyStored();
  refresh();
}

void SettingsPanel::setSound(float percent) {
  PS::set(PS::soundVolume, rounded(percent));
  PS::applyStored();
  refresh();
}

void SettingsPanel::setSensitivity(float percent) {
  PS::set(PS::lookSensitivity, rounded(percent));
  refresh();
}

void SettingsPanel::setDrawDistance(float percent) {
  PS::set(PS::drawDistance, rounded(percent));
  PS::applyStored();
  refresh();
}

void SettingsPanel::setRenderScale(float percent) {
  PS::set(PS::renderScale, rounded(percent));
  PS::applyStored();
  refresh();
}

void SettingsPanel::toggleShadows() {
  PS::set(PS::shadows, PS::get(PS::shadows) == 1 ? 0 : 1);
  PS::applyStored();
  refresh();
}

void SettingsPanel::toggleFloatingStick() {
  PS::set(PS::floatingStick, PS::get(PS::floatingStick) == 1 ? 0 : 1);
  refresh();
}

// The pointer leads into homes_, which grows only in awake(), so it stays valid for the caller.
// Null means that no recorded control bears the name.
SettingsPanel::Home* SettingsPanel::homeOf(const std::string& name) {
  for (Home& h : homes_)
    if (h.control && h.control->name() == name) return &h;
  return nullptr;
}

// Rebuilds each rect from its home and the stored numbers, so repeated calls do not add up. A home
// x of 100 with a stored 30 gives 130, and a home width of 80 at 120 percent gives 96.
void SettingsPanel::placeControls() {
  for (Home& h : homes_) {
    if (!h.control) continue;
    auto* r = h.control->getComponent<UIRect>();
    if (!r) continue;
    const std::string& n = h.control->name();
    const int32_t lim = PS::kLayoutOffsetLimit;
    const Vec2 offset(static_cast<float>(PS::get({PS::layoutKey(n, "x"), 0, -lim, lim})),
                      static_cast<float>(PS::get({PS::layoutKey(n, "y"), 0, -lim, lim})));
    const float size = static_cast<float>(
        PS::get({PS::layoutKey(n, "size"), PS::layoutSize.def, PS::layoutSize.min, PS::layoutSize.max}));
    r->position = h.position + offset;
    r->size = h.size * (size / 100.0f);
  }
}

// The inverse of placeControls(): x 130 against a home of 100 stores 30, and width 96 against 80
// stores 120. Size comes from the width alone, since both axes are scaled together. Homes without
// a width are skipped to avoid dividing by zero.
void SettingsPanel::storeControls() {
  for (Home& h : homes_) {
    if (!h.control) continue;
    auto* r = h.control->getComponent<UIRect>();
    if (!r || h.size.x <= 0) continue;
    const std::string& n = h.control->name();
    const Vec2 offset = r->position - h.position;
    SettingsStore::setInt(PS::layoutKey(n, "x"), rounded(offset.x));
    SettingsStore::setInt(PS::layoutKey(n, "y"), rounded(offset.y));
    SettingsStore::setInt(PS::layoutKey(n, "size"), rounded(r->size.x / h.size.x * 100.0f));
  }
  SettingsStore::save();
}

void SettingsPanel::openLayout() {
  // Done before the panel is shown, so editing begins from the stored layout and drops rect
  // changes that were not stored.
  placeControls();
  if (layoutEditor) layoutEditor->setActive(true);
  refresh();
}

void SettingsPanel::closeLayout() {
  storeControls();
  if (layoutEditor) layoutEditor->setActive(false);
}

void SettingsPanel::resetLayout() {
  for (Home& h : homes_) {
    if (!h.control) continue;
    // With the keys gone, placeControls() below falls back to the defaults in its descriptors.
    for (const char* what : {"x", "y", "size"}) SettingsStore::deleteKey(PS::layoutKey(h.control->name(), what));
  }
  SettingsStore::save();
  placeControls();
}

void SettingsPanel::selectControl(std::string name) {
  // An unknown name keeps the earlier selection.
  if (!homeOf(name)) return;
  selected_ = std::move(name);
  refresh();
}

void SettingsPanel::growControl() {
  Home* h = homeOf(selected_);
  if (!h || !h->control || h->size.x <= 0) return;
  if (auto* r = h->control->getComponent<UIRect>()) {
    // Snaps to the nearest ten percent before adding ten, capped at layoutSize.max: 87 becomes 90,
    // then 100 if the cap allows. The result stays in the rect until closeLayout() stores it.
    const float percent = std::min(static_cast<float>(PS::layoutSize.max), std::round(r->size.x / h->size.x * 10.0f) * 10.0f + 10.0f);
    r->size = h->size * (percent / 100.0f);
  }
}

void SettingsPanel::shrinkControl() {
  Home* h = homeOf(selected_);
  if (!h || !h->control || h->size.x <= 0) return;
  if (auto* r = h->control->getComponent<UIRect>()) {
    // The same snap, then ten down, so 87 becomes 90 and then 80, but not below layoutSize.min.
    const float percent = std::max(static_cast<float>(PS::layoutSize.min), std::round(r->size.x / h->size.x * 10.0f) * 10.0f - 10.0f);
    r->size = h->size * (percent / 100.0f);
  }
}

}  // namespace sky
