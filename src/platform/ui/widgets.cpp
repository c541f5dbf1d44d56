// Widget components: their scene-data fields and the few operations they carry themselves.
#include "platform/ui.h"

#include "platform/ui/ui_registry.h"

#include <cmath>

namespace sky {

// Names the scene-data fields of the widget types and carries the little behaviour they have of
// their own: canvas scale, anchoring, picture corners, clicks and value changes. Canvases,
// buttons, sliders, joysticks and hold buttons enter the registry of their world in onEnable and
// leave it in onDisable, so the two calls have to stay paired. Buttons, joysticks and hold buttons
// also drop their input state in onDisable, because the release may come when they are no longer
// registered. Screen rectangles are not stored here but asked from UI::rectOf.
void Canvas::reflect(Reflector<Canvas>& r) {
  r.field("referenceResolution", &Canvas::referenceResolution);
  r.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  r.field("sortingOrder", &Canvas::sortingOrder);
  r.field("navigation", &Canvas::navigation);
}
SKY_REGISTER(Canvas)

float Canvas::scaleFactor() const {
  Vec2 screen = UI::screenSize();
  // A zero or negative side has no usable ratio or logarithm, so the scale falls back to 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float lw = std::log2(screen.x / referenceResolution.x);
  float lh = std::log2(screen.y / referenceResolution.y);
  // A match of 0 takes the width ratio and 1 the height ratio. Blending the logarithms lets
  // doubling and halving cancel: a screen twice as wide and half as high as the reference gives lw
  // = 1 and lh = -1, so a match of 0.5 gives 2^0 = 1, where averaging the ratios 2 and 0.5 would
  // give 1.25.
  return std::exp2(math::lerp(lw, lh, matchWidthOrHeight));
}

void Canvas::onEnable() {
  auto& reg = ui::registry(gameObject().world());
  // The list is passed along with the widget, so onDisable must name the same list to take it out
  // again.
  reg.add(reg.canvases, this);
}
void Canvas::onDisable() {
  auto& reg = ui::registry(gameObject().world());
  reg.remove(reg.canvases, this);
}

void UIRect::reflect(Reflector<UIRect>& r) {
  r.field("anchorMin", &UIRect::anchorMin);
  r.field("anchorMax", &UIRect::anchorMax);
  r.field("pivot", &UIRect::pivot);
  r.field("position", &UIRect::position);
  r.field("size", &UIRect::size);
}
SKY_REGISTER(UIRect)

void UIRect::anchorAt(Vec2 anchor, Vec2 pos, Vec2 sz, Vec2 pivotAt) {
  // With both anchors on one point there is no span between them, so size is the full size here,
  // not a difference as in stretch.
  anchorMin = anchorMax = anchor;
  position = pos;
  size = sz;
  pivot = pivotAt;
}

void UIRect::stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  // The anchors span the whole parent, so size is what to add to the parent's size: margins of 10
  // left and 30 right give -40.
  size = {-(left + right), -(bottom + top)};
  // The offset of the centre, which holds only with the centred pivot set above. Margins of 10
  // left and 30 right give (10 - 30) * 0.5 = -10, a shift to the left.
  position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

Rect UIRect::screenRect() const { return UI::rectOf(gameObject()); }

void Graphic::reflect(Reflector<Graphic>& r) {
  r.field("color", &Graphic::color);
  r.field("raycastTarget", &Graphic::raycastTarget);
}
SKY_REGISTER(Graphic)

void Panel::reflect(Reflector<Panel>& r) {
  r.field("icon", &Panel::icon);
  r.field("cornerRadius", &Panel::cornerRadius);
  r.field("outline", &Panel::outline);
}
SKY_REGISTER(Panel)

void Image::reflect(Reflector<Image>& r) {
  r.field("icon", &Image::icon);
  r.enumField("fillMethod", &Image::fillMethod,
              {{"None", FillMethod::None},
               {"Horizontal", FillMethod::Horizontal},
               {"Vertical", FillMethod::Vertical},
               {"Radial", FillMethod::Radial}});
  r.field("fillAmount", &Image::fillAmount);
  r.field("fillClockwise", &Image::fillClockwise);
  r.field("fillFromEnd", &Image::fillFromEnd);
  r.field("tint", &Image::tint);
  r.field("cornerRadius", &Image::cornerRadius);
  r.field("preserveAspect", &Image::preserveAspect);
  r.field("rotation", &Image::rotation);
  r.bind("setFillAmount", &Image::setFillAmount);
}
SKY_REGISTER(Image)

void RawImage::reflect(Reflector<RawImage>& r) {
  r.field("uvCenter", &RawImage::uvCenter);
  r.field("uvSize", &RawImage::uvSize);
  r.field("uvRotation", &RawImage::uvRotation);
  r.field("cornerRadius", &RawImage::cornerRadius);
}
SKY_REGISTER(RawImage)

std::array<Vec2, 4> RawImage::cornerUVs() const {
  // Screen right and up in picture coordinates (v grows downward), turned by the rotation.
  const float a = uvRotation * math::kDeg2Rad, c = std::cos(a), s = std::sin(a);
  // Each component is scaled by its own side of uvSize. At 90 degrees right becomes (0, uvSize.y),
  // so going across the screen walks down the picture.
  const Vec2 right{uvSize.x * c, uvSize.y * s};
  const Vec2 up{uvSize.x * s, -uvSize.y * c};
  // Corners run lower left, lower right, upper right, upper left. With centre (0.5, 0.5), size (1,
  // 1) and no rotation the first is (0, 1) and the third (1, 0).
  const float lx[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
  const float ly[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  std::array<Vec2, 4> out;
  for (int i = 0; i < 4; ++i) out[i] = uvCenter + right * lx[i] + up * ly[i];
  return out;
}

void Text::reflect(Reflector<Text>& r) {
  r.field("text", &Text::text);
  r.field("fontSize", &Text::fontSize);
  r.enumField("alignment", &Text::alignment,
              {{"UpperLeft", TextAlign::UpperLeft},
               {"UpperCenter", TextAlign::UpperCenter},
               {"UpperRight", TextAlign::UpperRight},
               {"MiddleLeft", TextAlign::MiddleLeft},
               {"MiddleCenter", TextAlign::MiddleCenter},
               {"MiddleRight", TextAlign::MiddleRight},
               {"LowerLeft", TextAlign::LowerLeft},
               {"LowerCenter", TextAlign::LowerCenter},
               {"LowerRight", TextAlign::LowerRight}});
  r.field("bold", &Text::bold);
  r.field("wrap", &Text::wrap);
  r.field("shadow", &Text::shadow);
  r.bind("setText", &Text::setText);
}
SKY_REGISTER(Text)

// ---- Button -------------------------------------------------------------------------------------------

void Button::reflect(Reflector<Button>& r) {
  r.field("interactable", &Button::interactable);
  r.field("onClick", &Button::onClick);
  r.field("onPress", &Button::onPress);
  r.field("onRelease", &Button::onRelease);
  r.field("key", &Button::key);
  r.field("padButton", &Button::padButton);
  r.field("help", &Button::help);
  r.field("cancel", &Button::cancel);
  r.field("focusFirst", &Button::focusFirst);
  r.field("normalColor", &Button::normalColor);
  r.field("pressedColor", &Button::pressedColor);
  r.field("disabledColor", &Button::disabledColor);
}
SKY_REGISTER(Button)

bool Button::click() {
  // The result tells whether the click was accepted, not whether it did something: a live button
  // without actions still returns true.
  if (!interactable || !isActiveAndEnabled()) return false;
  // Copy: an action may change this button's bindings or destroy it.
  std::vector<UIAction> actions = onClick;
  // From here on no member is read, which is what lets an action destroy the button.
  for (const UIAction& a : actions) a.run();
  return true;
}

Color Button::stateColor() const {
  // Disabled wins over pressed, so a button switched off while held shows the disabled colour.
  if (!interactable) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

void Button::onEnable() {
  auto& reg = ui::registry(gameObject().world());
  reg.add(reg.buttons, this);
}

void Button::onDisable() {
  pressed_ = false;
  auto& reg = ui::registry(gameObject().world());
  reg.remove(reg.buttons, this);
}

// ---- Slider -------------------------------------------------------------------------------------------

void Slider::reflect(Reflector<Slider>& r) {
  r.field("minValue", &Slider::minValue);
  r.field("maxValue", &Slider::maxValue);
  // Given as a plain member, so writing the field skips the clamping and the actions of setValue.
  r.field("value", &Slider::value);
  r.field("wholeNumbers", &Slider::wholeNumbers);
  r.field("interactable", &Slider::interactable);
  r.field("onValueChanged", &Slider::onValueChanged);
  r.field("trackColor", &Slider::trackColor);
  r.field("fillColor", &Slider::fillColor);
  r.field("knobColor", &Slider::knobColor);
  r.bind("setValue", &Slider::setValue);
}
SKY_REGISTER(Slider)

void Slider::setValue(float v) {
  // NaN compares unequal to everything, itself included, so it would get past the unchanged test
  // below on each call.
  if (!std::isfinite(v)) return;
  // The bounds may be given in reverse, with minValue the larger one; the clamp needs them in
  // order.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = math::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  // Compared after clamping and rounding: with whole numbers, going from 3 to 3.2 runs nothing. It
  // also ends the recursion when an action sets the same value again.
  if (v == value) return;
  value = v;
  // A copy, so an action may change the bindings during the loop. The argument is read afresh for
  // each action, so later ones see a value that an earlier one has set.
  std::vector<UIAction> actions = onValueChanged;
  for (UIAction a : actions) {
    a.arg = value;
    a.run();
  }
}

float Slider::normalizedValue() const {
  // Equal bounds would divide by zero.
  if (maxValue == minValue) return 0;
  // Reversed bounds work because both signs flip: from 10 to 0, a value of 7.5 gives -2.5 / -10 =
  // 0.25. The clamp covers a value that was set outside the bounds without setValue.
  return math::clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::onEnable() {
  auto& reg = ui::registry(gameObject().world());
  reg.add(reg.sliders, this);
}
void Slider::onDisable() {
  auto& reg = ui::registry(gameObject().world());
  reg.remove(reg.sliders, this);
}

// ---- Joystick and hold button -------------------------------------------------------------------------

void Joystick::reflect(Reflector<Joystick>& r) {
  r.field("horizontalAxis", &Joystick::horizontalAxis);
  r.field("verticalAxis", &Joystick::verticalAxis);
  r.field("radius", &Joystick::radius);
  r.field("keys", &Joystick::keys);
  r.field("padStick", &Joystick::padStick);
  r.field("help", &Joystick::help);
  r.field("floating", &Joystick::floating);
  r.field("baseColor", &Joystick::baseColor);
  r.field("knobColor", &Joystick::knobColor);
}
SKY_REGISTER(Joystick)

Vec2 Joystick::center() const {
  // The floating centre counts only during a hold; otherwise the stick sits in the middle of its
  // rectangle.
  if (floating && floatingHeld_) return floatCenter_;
  return UI::rectOf(gameObject()).center();
}

void Draggable::reflect(Reflector<Draggable>& r) {
  r.field("onPress", &Draggable::onPress);
  r.field("onRelease", &Draggable::onRelease);
}
SKY_REGISTER(Draggable)

void Joystick::onEnable() {
  auto& reg = ui::registry(gameObject().world());
  reg.add(reg.joysticks, this);
}
void Joystick::onDisable() {
  value_ = pointerValue_ = {0, 0};
  pointer_ = -1000;
  // Sends center() back to the rectangle, so the place of an interrupted touch is not used again.
  floatingHeld_ = false;
  auto& reg = ui::registry(gameObject().world());
  reg.remove(reg.joysticks, this);
}

void HoldButton::reflect(Reflector<HoldButton>& r) {
  r.field("button", &HoldButton::button);
  r.field("key", &HoldButton::key);
  r.field("padButton", &HoldButton::padButton);
  r.field("help", &HoldButton::help);
  r.field("pressedColor", &HoldButton::pressedColor);
}
SKY_REGISTER(HoldButton)

void HoldButton::onEnable() {
  auto& reg = ui::registry(gameObject().world());
  reg.add(reg.holds, this);
}
void HoldButton::onDisable() {
  // Pointer and key holds are kept apart, so both have to be cleared.
  pointers_ = 0;
  keyHeld_ = false;
  auto& reg = ui::registry(gameObject().world());
  reg.remove(reg.holds, this);
}

}  // namespace sky
