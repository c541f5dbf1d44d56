/*
 * Runs punches and kicks as timed windows on four hit volumes, one for each hand and foot.
 * attack() picks the limb, loads the damage into its volume and fires the animator trigger;
 * update() then switches the volume on and off by the time since the attack began. While it is on,
 * a trigger contact goes to strike(), which finds the victim and passes the hit to its HitEffect
 * and HealthController. Switching a volume on clears its list of victims, so each window starts
 * fresh.
 */
#include "platform/kits/character/melee.h"

#include "platform/animation.h"
#include "platform/input.h"
#include "platform/kits/character/health_controller.h"
#include "platform/kits/character/hit_effect.h"
#include "platform/physics.h"

namespace sky {

void MeleeHitBox::reflect(Reflector<MeleeHitBox>& r) {
  // Only the amount, type and reaction flag are scene data; strike() fills in the sender and
  // position for every hit.
  reflectDamage(r, "damage", &MeleeHitBox::damage);
  r.field("attacker", &MeleeHitBox::attacker);
}
SKY_REGISTER(MeleeHitBox)

void MeleeHitBox::onTriggerEnter(Collider& other) {
  // A collider that belongs to a body is reported as that body's object, so the search for the
  // victim starts there.
  Rigidbody* body = other.attachedRigidbody();
  strike(body ? body->gameObject() : other.gameObject());
}

bool MeleeHitBox::strike(GameObject& target) {
  GameObject* self = attacker.get();
  if (self && target.transform().isChildOf(self->transform())) return false;
  auto* health = target.getComponentInParent<HealthController>();
  auto* effect = target.getComponentInParent<HitEffect>();
  if (!health && !effect) return false;
  GameObject* victim = health ? &health->gameObject() : &effect->gameObject();
  // The victim is found by searching upwards, so it can be an object the attacker itself hangs
  // under; that is not a hit either.
  if (self && self->transform().isChildOf(victim->transform())) return false;
  // The list holds the character, not the collider, so touching both an arm and the chest in one
  // swing counts once.
  for (auto& r : struck_)
    if (r.get() == victim) return false;
  struck_.emplace_back(victim);
  ++strikes_;
  Damage d = damage;
  d.sender = self;
  d.hitPosition = transform().position();
  if (effect) effect->onReceiveHit(d);
  if (health) health->takeDamage(d);
  return true;
}

void MeleeCombat::reflect(Reflector<MeleeCombat>& r) {
  r.field("readInput", &MeleeCombat::readInput);
  r.field("punchButton", &MeleeCombat::punchButton);
  r.field("kickButton", &MeleeCombat::kickButton);
  reflectDamage(r, "punchDamage", &MeleeCombat::punchDamage);
  reflectDamage(r, "kickDamage", &MeleeCombat::kickDamage);
  r.field("punchInterval", &MeleeCombat::punchInterval);
  r.field("kickInterval", &MeleeCombat::kickInterval);
  r.field("hitStart", &MeleeCombat::hitStart);
  r.field("hitLength", &MeleeCombat::hitLength);
  r.field("hitRadius", &MeleeCombat::hitRadius);
  r.field("triggers", &MeleeCombat::triggers);
  r.bind("punch", &MeleeCombat::punchOp);
  r.bind("kick", &MeleeCombat::kickOp);
}
SKY_REGISTER(MeleeCombat)

void MeleeCombat::start() { makeHitBoxes(); }

void MeleeCombat::makeHitBoxes() {
  FigureRig* rig = gameObject().getComponentInChildren<FigureRig>(true);
  World& w = gameObject().world();
  // The index follows MeleeLimb: 0 and 1 are the left and right hand, 2 and 3 the left and right
  // foot. Boxes that exist are skipped, so calling this again only fills gaps.
  for (int i = 0; i < 4; ++i) {
    if (boxes_[i]) continue;
    Transform* limb = nullptr;
    if (rig) limb = i < 2 ? rig->hand(i == 0) : rig->foot(i == 2);
    Transform* parent = limb ? limb : &transform();
    GameObject* box = w.createObject("hitBox", parent);
    box->setLayer(gameObject().layer());
    if (limb) {
      box->transform().setLocalPosition(i < 2 ? Vec3(0, -0.06f, 0) : Vec3(0, -0.03f, 0.1f));
    } else {
      // No figure: in front of the body at fist or foot height.
      float side = i % 2 == 0 ? -0.2f : 0.2f;
      box->transform().setLocalPosition(i < 2 ? Vec3(side, 1.3f, 0.6f) : Vec3(side, 0.5f, 0.7f));
    }
    auto* sphere = box->addComponent<SphereCollider>();
    sphere->radius = hitRadius;
    sphere->isTrigger = true;
    auto* body = box->addComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* hb = box->addComponent<MeleeHitBox>();
    hb->attacker = &gameObject();
    // Volumes stay off outside a swing; otherwise merely walking into someone would strike them.
    box->setActive(false);
    boxes_[i] = box;
  }
}

bool MeleeCombat::canAct() const {
  if (auto* h = gameObject().getComponent<HealthController>())
    if (h->isDead() || h->isStaggered()) return false;
  return true;
}

bool MeleeCombat::isAttacking() const { return gameObject().world().time().time < busyUntil_; }

bool MeleeCombat::punch() {
  bool ok = attack(leftNext_ ? MeleeLimb::LeftHand : MeleeLimb::RightHand);
  // The side changes only when the attack really started, so a refused press does not use up a
  // turn.
  if (ok) leftNext_ = !leftNext_;
  return ok;
}

bool MeleeCombat::kick() {
  bool ok = attack(leftKickNext_ ? MeleeLimb::LeftFoot : MeleeLimb::RightFoot);
  if (ok) leftKickNext_ = !leftKickNext_;
  return ok;
}

bool MeleeCombat::attack(MeleeLimb limb) {
  if (!isActiveAndEnabled() || isAttacking() || !canAct()) return false;
  if (!boxes_[0]) makeHitBoxes();
  int i = static_cast<int>(limb);
  // If the interval is set shorter than hitStart + hitLength, the last volume may still be on
  // here. update() follows only active_, so it would no longer be switched off.
  if (active_ >= 0)
    if (GameObject* b = boxes_[active_].get()) b->setActive(false);
  double now = gameObject().world().time().time;
  bool isKick = i >= 2;
  attackStarted_ = now;
  busyUntil_ = now + (isKick ? kickInterval : punchInterval);
  active_ = i;
  ++attacks_;
  if (GameObject* b = boxes_[i].get())
    if (auto* hb = b->getComponent<MeleeHitBox>()) hb->damage = isKick ? kickDamage : punchDamage;
  if (auto* a = gameObject().getComponent<Animator>())
    if (i < static_cast<int>(triggers.size())) a->setTrigger(triggers[i]);
  return true;
}

void MeleeCombat::update() {
  if (readInput) {
    if (Input::getButtonDown(punchButton)) punch();
    else if (Input::getButtonDown(kickButton)) kick();
  }
  if (active_ < 0) return;
  GameObject* box = boxes_[active_].get();
  double t = gameObject().world().time().time - attackStarted_;
  // With the default times the volume is on from 0.1 s up to 0.3 s, inside the 0.35 s punch
  // interval. Flinching, being knocked down or dying in mid-swing switches it off.
  bool on = t >= hitStart && t < hitStart + hitLength && canAct();
  if (box && box->activeSelf() != on) box->setActive(on);
  if (t >= hitStart + hitLength) {
    if (box) box->setActive(false);
    active_ = -1;
  }
}

void MeleeCombat::onDisable() {
  for (auto& b : boxes_)
    if (GameObject* o = b.get()) o->setActive(false);
  // busyUntil_ is left alone, so disabling and enabling the component does not shorten the wait
  // for the next attack.
  active_ = -1;
}

}  // namespace sky
