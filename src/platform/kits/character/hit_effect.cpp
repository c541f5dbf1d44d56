/*
 * Spawns at most one effect for a melee hit and has it removed after effectLifetime;
 * MeleeHitBox::strike calls it before the victim's health takes the damage.
 */
#include "platform/kits/character/hit_effect.h"

namespace sky {

void HitEffect::reflect(Reflector<HitEffect>& r) {
  r.field("damageTypes", &HitEffect::damageTypes);
  r.field("effects", &HitEffect::effects);
  r.field("defaultEffect", &HitEffect::defaultEffect);
  r.field("effectLifetime", &HitEffect::effectLifetime);
}
SKY_REGISTER(HitEffect)

void HitEffect::onReceiveHit(const Damage& hit) {
  ++hits_;
  lastType_ = hit.damageType;
  lastEffect_.clear();
  // A contact point of exactly zero counts as unknown.
  Vec3 at = hit.hitPosition == Vec3(0) ? transform().position() : hit.hitPosition;
  World& w = gameObject().world();
  auto spawn = [&](const TemplateRef& t) {
    lastEffect_ = t.name;
    if (GameObject* fx = Templates::spawn(t, at, transform().rotation())) w.destroy(fx, effectLifetime);
  };
  for (size_t i = 0; i < damageTypes.size() && i < effects.size(); ++i) {
    // The first match with a non-empty template wins. A match whose template is empty is passed
    // over, so that hit can still end in the default effect.
    if (damageTypes[i] == hit.damageType && !effects[i].empty()) {
      spawn(effects[i]);
      return;
    }
  }
  if (defaultEffect.empty()) return;
  spawn(defaultEffect);
  onDefaultEffect(hit);
  if (afterDefaultEffect) afterDefaultEffect(hit);
}

void HitEffect::onDefaultEffect(const Damage&) {}

}  // namespace sky
