/*
 * Builds a flat bar from two box children, a dark back and a coloured fill, and keeps it matched
 * to the Slider on the same object. awake makes the parts, and lateUpdate hides, resizes and
 * recolours them, then places and turns the whole object. The children carry only offsets inside
 * the bar, so moving the owner moves both.
 */
#include "enemies/EnemyHealthBar.h"

#include "platform/animation.h"
#include "platform/render_components.h"
#include "platform/ui.h"

#include <fmt/format.h>

namespace sky {

void EnemyHealthBar::reflect(Reflector<EnemyHealthBar>& r) {
  r.field("width", &EnemyHealthBar::width);
  r.field("height", &EnemyHealthBar::height);
  r.field("aboveHead", &EnemyHealthBar::aboveHead);
  r.field("full", &EnemyHealthBar::full);
  r.field("empty", &EnemyHealthBar::empty);
}
SKY_REGISTER(EnemyHealthBar)

namespace {
std::string hex(const Color& c) {
  // Adding 0.5 before the cut rounds to the nearest byte: 0.85 gives 217.25, so 217, written d9.
  auto byte = [](float v) { return static_cast<int>(math::clamp01(v) * 255.0f + 0.5f); };
  return fmt::format("#{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b));
}

GameObject* barPart(GameObject& owner, const char* name, const std::string& material) {
  GameObject* o = owner.world().createObject(name, &owner.transform());
  o->setLayer(owner.layer());
  auto* m = o->addComponent<MeshRenderer>();
  m->mesh = "box";
  m->castShadows = false;
  m->setMaterial(0, material);
  return o;
}
}  // namespace

void EnemyHealthBar::awake() {
  GameObject* back = barPart(gameObject(), "Back", "#202024!");
  back->transform().setLocalScale({width + 0.04f, height + 0.04f, 0.01f});
  GameObject* fill = barPart(gameObject(), "Fill", hex(full) + "!");
  fill->transform().setLocalPosition({0, 0, -0.01f});
  back_ = back;
  fill_ = fill;
}

void EnemyHealthBar::lateUpdate() {
  auto* slider = gameObject().getComponent<Slider>();
  GameObject* fill = fill_.get();
  GameObject* back = back_.get();
  if (!slider || !fill || !back) return;
  float f = slider->normalizedValue();
  bool visible = slider->value > slider->minValue;
  if (back->activeSelf() != visible) back->setActive(visible);
  if (fill->activeSelf() != visible) fill->setActive(visible);
  if (!visible) return;
  // shown_ starts at -1, outside the 0..1 range, so the first visible frame draws the fill.
  if (f != shown_) {
    shown_ = f;
    fill->transform().setLocalScale({std::max(0.001f, width * f), height, 0.012f});
    // Shifts the centre by half the missing width so that one end stays fixed: at width 0.9 and f
    // 0.5 the fill is 0.45 wide, centred at -0.225, and spans -0.45 to 0.
    fill->transform().setLocalPosition({-0.5f * width * (1 - f), 0, -0.01f});
    if (auto* m = fill->getComponent<MeshRenderer>()) m->setMaterial(0, hex(math::lerp(empty, full, f)) + "!");
  }
  if (!head_)
    if (auto* rig = gameObject().getComponentInParent<FigureRig>())
      if (Transform* h = rig->part(FigureJoint::Head)) head_ = &h->gameObject();
  if (GameObject* h = head_.get()) transform().setPosition(h->transform().position() + Vec3(0, aboveHead, 0));
  // Faces the camera, so that it reads the same from every side.
  if (Camera* cam = Camera::main(gameObject().world())) transform().setRotation(cam->transform().rotation());
}

}  // namespace sky
