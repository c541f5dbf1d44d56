/*
 * Covers a shot from trigger to damage. WeaponController picks a Launcher, which either hits along
 * a ray at once or spawns a projectile and, if it is a Missile, gives it owner, tags and target.
 * Both ways end at damageReceiver, which finds the object to send "ApplyDamage" to; DamageManager
 * is one component that answers it. Missile::lock is where a missile changes target, and it keeps
 * the target's WeaponAlarm informed. Listeners are registered under ids and called from a copy of
 * the list, so a callback may unsubscribe.
 */
#include "platform/kits/helicopter/weapons.h"

#include "platform/audio.h"
#include "platform/physics.h"

#include <algorithm>
#include <unordered_set>

namespace sky {

namespace {

bool tagIgnored(const GameObject& o, const std::vector<std::string>& ignoreTags) {
  return std::find(ignoreTags.begin(), ignoreTags.end(), o.tag()) != ignoreTags.end();
}

// Looks the operation up by name, so any component type that binds "ApplyDamage" qualifies.
// Disabled ones do not count, and the search in damageReceiver then moves on to the parent.
bool offersDamage(const GameObject& o) {
  for (auto& c : o.components())
    if (c->isActiveAndEnabled() && c->type().findOp("ApplyDamage")) return true;
  return false;
}

// True when `o` is `root` or below it.
bool within(const GameObject& o, const GameObject* root) {
  // A null root matches nothing, so callers may pass no owner.
  return root && o.transform().isChildOf(root->transform());
}

// First hit along a ray that is not part of `self` or `also`.
bool castPast(const GameObject* self, const GameObject* also, const Vec3& from, const Vec3& dir, float dist,
              RaycastHit& out) {
  // Takes the first accepted hit as the nearest, so it relies on the order of raycastAll. `out` is
  // left alone when nothing is found.
  for (RaycastHit& h : Physics::raycastAll(from, dir, dist)) {
    if (!h.gameObject || within(*h.gameObject, self) || within(*h.gameObject, also)) continue;
    out = h;
    return true;
  }
  return false;
}

void sendDamage(GameObject& receiver, int damage) { receiver.sendMessage("ApplyDamage", damage); }

}  // namespace

// Climbs from the struck part to the nearest ancestor that takes damage: a hit on a rotor counts
// for the helicopter above it. Failing that it falls back to the rigid body's object, then to the
// part itself, so there is a receiver even when nothing will react.
GameObject& damageReceiver(GameObject& hit) {
  for (Transform* t = &hit.transform(); t; t = t->parent())
    if (offersDamage(t->gameObject())) return t->gameObject();
  if (auto* c = hit.getComponent<Collider>())
    if (Rigidbody* rb = c->attachedRigidbody()) return rb->gameObject();
  return hit;
}

// Each receiver is damaged once and each body pushed once, however many of their colliders lie in
// the sphere: five colliders of one helicopter and damage 50 cost it 50, not 250. The damage is
// the same throughout the radius.
std::vector<GameObject*> applyExplosiveDamage(const Vec3& center, float radius, int damage, float force,
                                              const std::vector<std::string>& ignoreTags) {
  std::vector<GameObject*> damaged;
  std::unordered_set<GameObject*> seen;
  std::unordered_set<Rigidbody*> pushed;
  for (Collider* c : Physics::overlapSphere(center, radius)) {
    GameObject& receiver = damageReceiver(c->gameObject());
    // Comes before the tag test, so ignored objects are still pushed, only not damaged.
    if (Rigidbody* rb = c->attachedRigidbody(); rb && !rb->isKinematic && pushed.insert(rb).second)
      rb->addExplosionForce(force, center, radius, 0, ForceMode::Impulse);
    // Tested before the receiver is marked as seen: an ignored part does not keep another part of
    // the same receiver from counting.
    if (tagIgnored(receiver, ignoreTags) || tagIgnored(c->gameObject(), ignoreTags)) continue;
    if (!seen.insert(&receiver).second) continue;
    damaged.push_back(&receiver);
  }
  // Damage after the pushes: a receiver may destroy itself and its colliders.
  for (GameObject* g : damaged) sendDamage(*g, damage);
  return damaged;
}

// False means that a tag ruled the hit out. True means the message was sent, not that something
// took damage.
bool applyDirectDamage(GameObject& hit, int damage, const std::vector<std::string>& ignoreTags) {
  GameObject& receiver = damageReceiver(hit);
  if (tagIgnored(receiver, ignoreTags) || tagIgnored(hit, ignoreTags)) return false;
  sendDamage(receiver, damage);
  return true;
}

// ---- Launcher ----

Transform& Launcher::nextMuzzle() {
  // Takes the muzzles in turn, so two of them alternate. Empty slots are passed over, and after
  // one full round without a usable muzzle the launcher's own transform serves.
  for (size_t tries = 0; tries < muzzles.size(); ++tries) {
    GameObject* m = muzzles[muzzleIndex_++ % muzzles.size()].get();
    if (m) return m->transform();
  }
  return transform();
}

// Picks the nearest tagged object inside a cone around the first muzzle's forward axis. lockAngle
// is measured from that axis, so 20 means a cone 40 degrees wide.
GameObject* Launcher::findTarget() const {
  if (targetTags.empty()) return nullptr;
  const Transform& muzzle = muzzles.empty() || !muzzles[0] ? transform() : muzzles[0]->transform();
  GameObject* best = nullptr;
  // Starting at lockDistance lets one comparison serve as both range limit and search for the
  // nearest.
  float bestDist = lockDistance;
  for (const std::string& tag : targetTags) {
    for (GameObject* o : gameObject().world().findAllWithTag(tag)) {
      // The launcher's own helicopter may carry a target tag, so its whole hierarchy is left out.
      if (within(*o, &transform().root()->gameObject())) continue;
      Vec3 to = o->transform().position() - muzzle.position();
      float d = math::length(to);
      // At almost no distance there is no usable direction for the angle test.
      if (d > bestDist || d < 1e-3f) continue;
      if (math::angle(muzzle.forward(), to) > lockAngle) continue;
      best = o;
      bestDist = d;
    }
  }
  return best;
}

bool Launcher::shoot() {
  double now = Time::time();
  // A refused shot spends no ammunition and leaves the timers as they are, so callers may ask on
  // every step.
  if (now < nextShot_ || reloading()) return false;
  if (!infiniteAmmo && ammo <= 0) return false;
  Transform& muzzle = nextMuzzle();
  Quat aim = muzzle.rotation();
  if (spread > 0)
    aim = aim * math::euler(Random::range(-spread, spread), Random::range(-spread, spread), 0);
  // The root stands for the whole helicopter, so a shot passes through its own parts.
  GameObject* self = &transform().root()->gameObject();
  // No projectile name means an instant hit along the ray.
  if (projectile.empty()) {
    RaycastHit hit;
    if (castPast(self, nullptr, muzzle.position(), aim * math::forward(), range, hit))
      applyDirectDamage(*hit.gameObject, damage, ignoreTags);
  } else if (GameObject* p = Templates::spawn(projectile, muzzle.position(), aim)) {
    if (auto* m = p->getComponent<Missile>()) {
      // Tags set on the missile itself win over the launcher's. Locking here warns the target at
      // launch, before the seek delay has passed.
      m->owner = self;
      if (m->targetTags.empty()) m->targetTags = targetTags;
      if (m->ignoreTags.empty()) m->ignoreTags = ignoreTags;
      m->lock(findTarget());
    }
  }
  if (auto* audio = gameObject().getComponent<AudioSource>(); audio && !fireSound.empty())
    audio->playOneShot(fireSound);
  ++shots_;
  lastShot_ = now;
  nextShot_ = now + fireInterval;
  // The round that empties the magazine starts the reload.
  if (!infiniteAmmo && --ammo <= 0) reloadUntil_ = now + reloadTime;
  return true;
}

// The share of waiting time left, from 1 down to 0, for a reload or for the pause between shots.
// One second left of a four-second reload gives 0.25.
float Launcher::reloadingProgress() const {
  double now = Time::time();
  if (reloading()) return math::clamp01(float((reloadUntil_ - now) / std::max(reloadTime, 1e-3f)));
  if (now >= nextShot_ || fireInterval <= 0) return 0;
  return math::clamp01(float((nextShot_ - now) / fireInterval));
}

void Launcher::update() {
  // The magazine is refilled in one go, on the first frame at or after the end of the reload.
  if (reloading() && Time::time() >= reloadUntil_) {
    reloadUntil_ = 0;
    ammo = maxAmmo;
  }
}

// ---- Missile ----

void Missile::start() { currentSpeed_ = speed; }

// Searches upwards, because the locked object may be a part below the one that carries the alarm.
WeaponAlarm* Missile::alarmOf(GameObject* t) const {
  return t ? t->getComponentInParent<WeaponAlarm>() : nullptr;
}

// Signs off from the old target's alarm before signing on with the new one; null just releases.
// Locking the same target again changes nothing, so the measured velocity is kept.
void Missile::lock(GameObject* t) {
  GameObject* old = target.get();
  if (old == t) return;
  if (WeaponAlarm* a = alarmOf(old)) a->setFollowedBy(gameObject(), false);
  target = t;
  // Otherwise the jump from the old target to the new one would be taken for movement.
  haveTargetPos_ = false;
  if (WeaponAlarm* a = alarmOf(t)) a->setFollowedBy(gameObject(), true);
}

Vec3 Missile::aimPoint(const GameObject& t) const {
  // Lead the target: where it will be when a missile at the current speed gets there.
  Vec3 p = t.transform().position();
  // At 200 m and a speed of 100 the flight takes 2 s, so a target moving at 20 m/s is led by 40 m.
  // The cap of 3 s keeps a distant or slow missile from aiming far away, and the minimum speed of
  // 1 avoids a division by zero.
  float d = math::distance(p, transform().position());
  float tti = d / std::max(currentSpeed_, 1.0f);
  return p + targetVel_ * std::min(tti, 3.0f);
}

void Missile::fixedUpdate() {
  if (exploded_) return;
  float dt = Time::fixedDeltaTime();
  age_ += dt;
  // A spent missile goes off where it is, with full damage.
  if (age_ >= lifetime) {
    explode();
    return;
  }
  currentSpeed_ = std::min(maxSpeed, currentSpeed_ + acceleration * dt);
  GameObject* t = target.get();
  // A target that was switched off counts as lost.
  if (t && !t->activeInHierarchy()) t = nullptr, lock(nullptr);
  if (t) {
    Vec3 tp = t->transform().position();
    // Velocity comes from two successive positions, so the target needs no rigid body and the
    // first step after a lock yields none.
    if (haveTargetPos_) targetVel_ = (tp - targetLastPos_) / dt;
    targetLastPos_ = tp;
    haveTargetPos_ = true;
    // Until then the missile flies straight, but the velocity is already being measured for the
    // lead.
    if (age_ >= seekDelay) {
      Vec3 to = aimPoint(*t) - transform().position();
      if (math::angle(transform().forward(), to) > loseLockAngle) {
        lock(nullptr);  // shaken off: it cannot turn back
      } else {
        Quat want = math::lookRotation(to, math::up());
        // A turnRate of 90 allows 1.8 degrees in a step of 0.02 s, so a quick target can get out
        // of the cone tested above.
        transform().setRotation(math::rotateTowards(transform().rotation(), want, turnRate * dt));
      }
    }
  }
  Vec3 from = transform().position();
  Vec3 dir = transform().forward();
  float step = currentSpeed_ * dt;
  RaycastHit hit;
  // Checks the whole path of this step, not just its end: at 200 m/s and 0.02 s the missile moves
  // 4 m and could skip a thin wall. It moves only when the path is clear.
  if (castPast(owner.get(), &gameObject(), from, dir, step, hit)) {
    explodeAt(hit.point);
    return;
  }
  transform().setPosition(from + dir * step);
}

void Missile::explode() { explodeAt(transform().position()); }

void Missile::explodeAt(const Vec3& p) {
  if (exploded_) return;
  // Set before anything else, because the damage and the message below can lead back here, for
  // instance when the blast reaches the missile itself.
  exploded_ = true;
  // Ends the target's warning now instead of waiting for the missile's destruction.
  lock(nullptr);
  transform().setPosition(p);
  // The effect is an object of its own with its own lifetime, since the missile is destroyed
  // below.
  if (!explosionEffect.empty())
    if (GameObject* fx = Templates::spawn(explosionEffect, p, math::identity()))
      gameObject().world().destroy(fx, effectLifetime);
  applyExplosiveDamage(p, explosionRadius, damage, explosionForce, ignoreTags);
  gameObject().sendMessage("OnBurst");  // for the game's own damage rules on the missile
  gameObject().world().destroy(&gameObject());
}

// Covers a missile removed without exploding; after an explosion there is no target left and this
// does nothing.
void Missile::onDestroy() { lock(nullptr); }

// ---- DamageManager ----

void DamageManager::ApplyDamage(int amount) {
  // Further hits after death must not repeat the effect and the message.
  if (dead_) return;
  // Hit points stay between 0 and the maximum: 30 minus 50 gives 0, and a negative amount heals.
  hitPoints = math::clamp(hitPoints - amount, 0, maxHitPoints);
  if (auto* audio = gameObject().getComponent<AudioSource>(); audio && !hitSounds.empty())
    audio->playOneShot(hitSounds[size_t(Random::range(0, int(hitSounds.size())))]);
  float f = fraction();
  auto listeners = listeners_;  // a listener may unsubscribe
  // Listeners hear of the last hit too, before the death steps, so a health bar reaches 0.
  for (auto& [id, fn] : listeners) fn(f);
  if (hitPoints > 0) return;
  dead_ = true;
  if (!deathEffect.empty())
    Templates::spawn(deathEffect, transform().position(), transform().rotation());
  gameObject().sendMessage("OnDead");
  gameObject().world().destroy(&gameObject());
}

int DamageManager::onHitPointsChanged(std::function<void(float)> f) {
  listeners_.emplace_back(nextId_, std::move(f));
  return nextId_++;
}

// An unknown id removes nothing, so a second call has no effect.
void DamageManager::unsubscribe(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [id](auto& l) { return l.first == id; }),
                   listeners_.end());
}

void DamageManager::onTriggerEnter(Collider& other) {
  if (groundDamage > 0 && other.compareTag("Ground")) ApplyDamage(groundDamage);
}

// ---- WeaponAlarm ----

namespace {
// Treats the list as a set: reporting the same object twice keeps one entry, and one withdrawal
// removes it.
void setMember(std::vector<Ref<GameObject>>& v, GameObject& o, bool in) {
  auto it = std::find_if(v.begin(), v.end(), [&](const Ref<GameObject>& r) { return r.get() == &o; });
  if (in && it == v.end()) v.emplace_back(&o);
  if (!in && it != v.end()) v.erase(it);
}
void signal(const std::vector<std::pair<int, std::function<void(bool)>>>& ls, bool on) {
  auto copy = ls;
  for (auto& [id, fn] : copy) fn(on);
}
}  // namespace

// Drops objects that went away without signing off, including those marked for destruction but
// still present.
void WeaponAlarm::prune(std::vector<Ref<GameObject>>& v) {
  v.erase(std::remove_if(v.begin(), v.end(),
                         [](const Ref<GameObject>& r) { return !r || r->destroyRequested(); }),
          v.end());
}

void WeaponAlarm::setAimedAt(GameObject& by, bool aiming) {
  setMember(aimers_, by, aiming);
  refresh();
}

void WeaponAlarm::setFollowedBy(GameObject& missile, bool following) {
  setMember(missiles_, missile, following);
  refresh();
}

// Listeners are called only when a warning starts or ends: a second missile is silent, and the
// signal goes off once the last has gone. The flag is assigned before the listeners run, so a
// nested refresh does not signal again.
void WeaponAlarm::refresh() {
  prune(aimers_);
  prune(missiles_);
  bool radar = !aimers_.empty(), rocket = !missiles_.empty();
  if (radar != radar_) signal(radarListeners_, radar_ = radar);
  if (rocket != rocket_) signal(rocketListeners_, rocket_ = rocket);
}

// Ends a warning whose source vanished without a report.
void WeaponAlarm::update() { refresh(); }

// Both kinds of listener draw ids from one counter, which lets unsubscribe search both lists with
// a single id.
int WeaponAlarm::onRadarWarning(std::function<void(bool)> f) {
  radarListeners_.emplace_back(nextId_, std::move(f));
  return nextId_++;
}

int WeaponAlarm::onRocketWarning(std::function<void(bool)> f) {
  rocketListeners_.emplace_back(nextId_, std::move(f));
  return nextId_++;
}

void WeaponAlarm::unsubscribe(int id) {
  for (auto* v : {&radarListeners_, &rocketListeners_})
    v->erase(std::remove_if(v->begin(), v->end(), [id](auto& l) { return l.first == id; }), v->end());
}

// ---- WeaponController ----

void WeaponController::awake() {
  // A list set in the scene wins; only an empty one is filled with the launchers found below this
  // object.
  if (Weapons.empty())
    for (Launcher* l : gameObject().getComponentsInChildren<Launcher>(true)) Weapons.emplace_back(l);
  for (auto& w : Weapons) {
    if (!w) continue;
    // Targets and crosshair are overwritten on each launcher, while its own ignore tags are kept.
    // The default is this object's tag, so that shots spare its own side.
    w->targetTags = TargetTag;
    w->showCrosshair = ShowCrosshair;
    if (w->ignoreTags.empty()) w->ignoreTags = {gameObject().tag()};
  }
}

// Null for an index out of range or an empty slot, so callers have to test the result.
Launcher* WeaponController::GetCurrentWeapon() const {
  if (CurrentWeapon < 0 || CurrentWeapon >= int(Weapons.size())) return nullptr;
  return Weapons[size_t(CurrentWeapon)].get();
}

void WeaponController::LaunchWeapon() {
  if (Launcher* l = GetCurrentWeapon()) l->shoot();
}

// The index stays selected afterwards; one outside the list fires nothing.
void WeaponController::LaunchWeaponAt(int index) {
  CurrentWeapon = index;
  LaunchWeapon();
}

void WeaponController::SwitchWeaponUp() {
  int n = int(Weapons.size());
  // Also guards the remainder below against a division by zero.
  if (n == 0) return;
  CurrentWeapon = (CurrentWeapon + 1) % n;
  changed();
}

void WeaponController::SwitchWeaponDown() {
  int n = int(Weapons.size());
  if (n == 0) return;
  // In C++ a negative remainder stays negative: from 0 with three weapons, -1 % 3 is -1, and
  // adding 3 gives the last index, 2.
  CurrentWeapon = ((CurrentWeapon - 1) % n + n) % n;
  changed();
}

// Fire may arrive on each physics step; Launcher::shoot turns down those that come too early.
void WeaponController::handleAction(int action) {
  if (action == kFireAction) LaunchWeapon();
  else if (action == kPreviousWeaponAction) SwitchWeaponDown();
  else if (action == kNextWeaponAction) SwitchWeaponUp();
}

int WeaponController::OnChangeCurrentWeapon(std::function<void()> f) {
  listeners_.emplace_back(nextId_, std::move(f));
  return nextId_++;
}

void WeaponController::unsubscribe(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [id](auto& l) { return l.first == id; }),
                   listeners_.end());
}

void WeaponController::changed() {
  auto copy = listeners_;
  for (auto& [id, fn] : copy) fn();
}

// ---- Registration ----

void Launcher::reflect(Reflector<Launcher>& r) {
  r.enumField("weaponType", &Launcher::weaponType,
              {{"Standard", WeaponType::Standard},
               {"WeaponMinigun", WeaponType::WeaponMinigun},
               {"WeaponMortar", WeaponType::WeaponMortar},
               {"WeaponMiniRocket", WeaponType::WeaponMiniRocket},
               {"WeaponRocket", WeaponType::WeaponRocket},
               {"WeaponBomb", WeaponType::WeaponBomb}});
  r.field("projectile", &Launcher::projectile);
  r.field("muzzles", &Launcher::muzzles);
  r.field("fireInterval", &Launcher::fireInterval);
  r.field("maxAmmo", &Launcher::maxAmmo);
  r.field("ammo", &Launcher::ammo);
  r.field("reloadTime", &Launcher::reloadTime);
  r.field("infiniteAmmo", &Launcher::infiniteAmmo);
  r.field("damage", &Launcher::damage);
  r.field("range", &Launcher::range);
  r.field("spread", &Launcher::spread);
  r.field("lockDistance", &Launcher::lockDistance);
  r.field("lockAngle", &Launcher::lockAngle);
  r.field("targetTags", &Launcher::targetTags);
  r.field("ignoreTags", &Launcher::ignoreTags);
  r.field("showCrosshair", &Launcher::showCrosshair);
  r.field("fireSound", &Launcher::fireSound);
  r.bind("Shoot", &Launcher::Shoot);
}
SKY_REGISTER(Launcher)

void Missile::reflect(Reflector<Missile>& r) {
  r.field("speed", &Missile::speed);
  r.field("maxSpeed", &Missile::maxSpeed);
  r.field("acceleration", &Missile::acceleration);
  r.field("turnRate", &Missile::turnRate);
  r.field("seekDelay", &Missile::seekDelay);
  r.field("lifetime", &Missile::lifetime);
  r.field("loseLockAngle", &Missile::loseLockAngle);
  r.field("damage", &Missile::damage);
  r.field("explosionRadius", &Missile::explosionRadius);
  r.field("explosionForce", &Missile::explosionForce);
  r.field("explosionEffect", &Missile::explosionEffect);
  r.field("effectLifetime", &Missile::effectLifetime);
  r.field("targetTags", &Missile::targetTags);
  r.field("ignoreTags", &Missile::ignoreTags);
  r.bind("Explode", &Missile::Explode);
}
SKY_REGISTER(Missile)

void DamageManager::reflect(Reflector<DamageManager>& r) {
  r.field("maxHitPoints", &DamageManager::maxHitPoints);
  r.field("hitPoints", &DamageManager::hitPoints);
  r.field("hitSounds", &DamageManager::hitSounds);
  r.field("deathEffect", &DamageManager::deathEffect);
  r.field("groundDamage", &DamageManager::groundDamage);
  // offersDamage looks for this very name; under another one, hits would pass this component by.
  r.bind("ApplyDamage", &DamageManager::ApplyDamage);
}
SKY_REGISTER(DamageManager)

void WeaponAlarm::reflect(Reflector<WeaponAlarm>&) {}
// Registers no fields: what the alarm holds arises while the game runs.
SKY_REGISTER(WeaponAlarm)

void WeaponController::reflect(Reflector<WeaponController>& r) {
  r.field("TargetTag", &WeaponController::TargetTag);
  r.field("Weapons", &WeaponController::Weapons);
  // Gives the weapon selected at the start.
  r.field("CurrentWeapon", &WeaponController::CurrentWeapon);
  r.field("ShowCrosshair", &WeaponController::ShowCrosshair);
  r.bind("LaunchWeapon", &WeaponController::LaunchWeapon);
  r.bind("LaunchWeaponAt", &WeaponController::LaunchWeaponAt);
  r.bind("SwitchWeaponUp", &WeaponController::SwitchWeaponUp);
  r.bind("SwitchWeaponDown", &WeaponController::SwitchWeaponDown);
}
SKY_REGISTER(WeaponController)

}  // namespace sky
