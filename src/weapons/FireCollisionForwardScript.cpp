/*
 * Turns trigger and collision contacts into one call of hit, which plays the impact, applies the
 * reaction for the target's tag and then, for a "Fire" effect, passes the contact on as a particle
 * collision. Freezing an enemy leaves two pieces of state behind, the enemy in `other` and the
 * flag thawPending_. resumePlay uses both to undo the freeze, either as a delayed call by name or
 * directly from onDestroy.
 */
#include "weapons/FireCollisionForwardScript.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "state/GameConstants.h"
#include "weapons/DamageByTag.h"

namespace sky {

namespace {

constexpr Color kFrozenTint{0.35f, 0.55f, 1.0f, 1};

// The enemy's body: every mesh of its figure (a figure is built of parts, so its body is all of them).
void tintBody(GameObject& enemy, const Color& tint) {
  for (MeshRenderer* m : enemy.getComponentsInChildren<MeshRenderer>(true)) m->tint = tint;
}

Animator* animatorOf(GameObject& o) {
  // An animator on the object itself wins over one further down its figure.
  if (auto* a = o.getComponent<Animator>()) return a;
  return o.getComponentInChildren<Animator>(true);
}

}  // namespace

void FireCollisionForwardScript::reflect(Reflector<FireCollisionForwardScript>& r) {
  r.field("CollisionHandler", &FireCollisionForwardScript::CollisionHandler);
  r.field("hitCount", &FireCollisionForwardScript::hitCount);
  r.bind("resumePlay", &FireCollisionForwardScript::resumePlay);
}
SKY_REGISTER(FireCollisionForwardScript)

int FireCollisionForwardScript::damageFor(int hero) {
  switch (hero) {
    case 1:
    case 2: return 34;
    case 3: return 51;
    default: return 0;
  }
}

void FireCollisionForwardScript::onTriggerEnter(Collider& c) {
  // A trigger contact carries no contact point, so the centre of the collider's bounds stands in
  // for it.
  hit(c.gameObject(), c.bounds().center());
}

void FireCollisionForwardScript::onCollisionEnter(const Collision& collision) {
  GameObject* o = collision.gameObject.get();
  if (!o) return;
  // Only the first contact point counts; a collision that lists none uses the position of the
  // object hit.
  hit(*o, collision.contacts.empty() ? o->transform().position() : collision.contacts[0].point);
}

void FireCollisionForwardScript::impact(const Vec3& point) {
  GameObject* fx = CollisionHandler.get();
  if (!fx) return;
  // The same effect object is reused for every hit, so it is moved first and replayed afterwards.
  fx->transform().setPosition(point);
  for (ParticleSystem* p : fx->getComponentsInChildren<ParticleSystem>()) p->play();
  if (auto* sound = fx->getComponent<AudioSource>()) sound->play();
}

void FireCollisionForwardScript::hit(GameObject& target, const Vec3& point) {
  impact(point);
  // The damage in hitByTag may destroy the target, so a Ref is taken beforehand and tested before
  // the particle hit touches it.
  Ref<GameObject> ref = &target;
  hitByTag(target);
  // The fire particle reaches the object after the effect's own hit, so that a brawler's hit guard keeps
  // the hero's damage rather than the particle's.
  if (ref && gameObject().compareTag("Fire")) damage_by_tag::particleHit(target, gameObject());
}

void FireCollisionForwardScript::hitByTag(GameObject& target) {
  // A car returns before the freeze code, so `other` and a pending thaw stay as they were.
  if (target.compareTag("Vehicle")) {
    damage_by_tag::hitVehicle(target, false);
    return;
  }
  bool enemy = target.compareTag("Enemy"), kit = target.compareTag("Enemy2"), robot = target.compareTag("robot");
  if (!enemy && !kit && !robot) return;
  other = &target;
  // An amount of 0 skips only the damage: with hero 4 active, an enemy is still tinted and slowed.
  if (int amount = damageFor(GameConstants::activeCharacter); amount > 0) {
    if (kit) damage_by_tag::hurtKit(target, amount, &gameObject());
    else damage_by_tag::hurtEnemy(target, amount);
  }
  if (Animator* a = animatorOf(target)) {
    a->speed = kFrozenSpeed;
    a->setBool("isAttacked", true);
  }
  tintBody(target, kFrozenTint);
  thawPending_ = true;
  invoke("resumePlay", kFreezeTime);
}

void FireCollisionForwardScript::resumePlay() {
  // Cleared on entry, even when the enemy is gone, so that onDestroy does not run the thaw a
  // second time.
  thawPending_ = false;
  GameObject* enemy = other.get();
  if (!enemy) return;
  // The thaw writes fixed values, white and speed 1, not those the enemy had before the freeze.
  tintBody(*enemy, Color::white());
  if (Animator* a = animatorOf(*enemy)) a->speed = 1;
}

void FireCollisionForwardScript::onDestroy() {
  if (thawPending_) resumePlay();
}

}  // namespace sky
