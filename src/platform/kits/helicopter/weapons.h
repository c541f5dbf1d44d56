// Weapons of the helicopter kit: launchers (guns fire rays, the others spawn projectiles), homing
// missiles, explosive and direct damage, hit-point holders and the warnings a vehicle raises when it is
// aimed at or followed by a missile. Everything reports damage as the named message "ApplyDamage" with an
// int, so any object can take part by offering that operation.
//
//   WeaponController  on the vehicle: its launchers in order, the selected one, fire and switch
//   Launcher          one weapon: fire interval, ammunition, reload, muzzles, projectile or ray
//   Missile           on a projectile template: flies, homes on a locked target, bursts (and sends
//                     "OnBurst" to its own object, where the game may add its own damage)
//   DamageManager     hit points; "ApplyDamage" lowers them, at 0 a death effect and "OnDead"
//   WeaponAlarm       radar warning while an enemy aims at its vehicle, rocket warning while a missile
//                     follows it
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

#include <functional>
#include <string>
#include <vector>

namespace sky {

class AudioSource;
class WeaponAlarm;

// Kinds of launcher (the flight display picks its icon by kind).
enum class WeaponType { Standard, WeaponMinigun, WeaponMortar, WeaponMiniRocket, WeaponRocket, WeaponBomb };

// Explosive damage: "ApplyDamage" with `damage` to every object within `radius` of `center` whose tag
// is not in `ignoreTags` (each object once: the nearest one up the hierarchy that offers "ApplyDamage",
// else the collider's rigid body's object, else the collider's own), and an explosion force on every
// rigid body there. Returns the objects that were sent the damage.
std::vector<GameObject*> applyExplosiveDamage(const Vec3& center, float radius, int damage, float force,
                                              const std::vector<std::string>& ignoreTags);
// Direct damage: "ApplyDamage" with `damage` to the object that takes hits for `hit` (as above).
// False when that object's tag is ignored.
bool applyDirectDamage(GameObject& hit, int damage, const std::vector<std::string>& ignoreTags = {});
// The object that takes the hits of a collider's object: the nearest one up the hierarchy that has an
// operation "ApplyDamage", else the root of its rigid body, else the object itself.
GameObject& damageReceiver(GameObject& hit);

class Launcher : public Behaviour {
  SKY_TYPE(Launcher, Behaviour)

  // Scene data.
  WeaponType weaponType = WeaponType::Standard;
  TemplateRef projectile;          // spawned at the muzzle; empty: a ray hit (a gun)
  std::vector<Ref<GameObject>> muzzles;  // fired from in turn; empty: this object
  float fireInterval = 0.1f;       // seconds between two shots
  int maxAmmo = 100;               // rounds in a full load
  int ammo = 100;                  // rounds left
  float reloadTime = 3;            // seconds to refill once the rounds are used up
  bool infiniteAmmo = false;
  int damage = 10;                 // of a ray hit (a projectile carries its own)
  float range = 300;               // metres a ray reaches
  float spread = 0.5f;             // degrees of random deviation per shot
  float lockDistance = 250;        // metres within which a missile of this launcher locks on
  float lockAngle = 30;            // degrees off the muzzle's forward axis a target may be
  std::vector<std::string> targetTags;  // handed over by the weapon controller
  std::vector<std::string> ignoreTags;  // never damaged (the launcher's own side)
  bool showCrosshair = false;
  std::string fireSound = "gunshot";  // clip played on every shot, if there is an AudioSource

  // Fires once if it can (interval passed, rounds left, not reloading). True when it fired.
  bool shoot();
  // For bindings and delayed calls by name.
  void Shoot() { shoot(); }
  // 1 right after a shot (or at the start of a reload), falling to 0 when it can fire again.
  float reloadingProgress() const;
  bool reloading() const { return reloadUntil_ > 0; }
  // The target a missile fired now would lock on: the nearest object carrying one of the target tags
  // within the lock distance and the lock angle of the muzzle; nullptr if none.
  GameObject* findTarget() const;
  int shotsFired() const { return shots_; }

  void update() override;

 private:
  Transform& nextMuzzle();
  double nextShot_ = -1e9;
  double lastShot_ = -1e9;
  double reloadUntil_ = 0;
  size_t muzzleIndex_ = 0;
  int shots_ = 0;
};

class Missile : public Behaviour {
  SKY_TYPE(Missile, Behaviour)

  // Scene data.
  float speed = 40;            // metres per second at launch
  float maxSpeed = 90;
  float acceleration = 60;     // metres per second squared under its own propulsion
  float turnRate = 90;         // degrees per second it can turn
  float seekDelay = 0.15f;     // seconds of straight flight before it steers
  float lifetime = 6;          // seconds; then it bursts
  float loseLockAngle = 70;    // a target further off its nose than this is lost for good
  int damage = 60;
  float explosionRadius = 6;
  float explosionForce = 1200;
  TemplateRef explosionEffect;
  float effectLifetime = 3;    // seconds the burst's effect stays
  std::vector<std::string> targetTags;
  std::vector<std::string> ignoreTags;
  Ref<GameObject> owner;       // never hit by its own missile
  Ref<GameObject> target;      // locked target; null flies straight

  // Locks on `t` (tells its warning component); null releases the lock.
  void lock(GameObject* t);
  bool exploded() const { return exploded_; }
  // Bursts where it is now.
  void explode();
  void Explode() { explode(); }

  void start() override;
  void fixedUpdate() override;
  void onDestroy() override;

 private:
  void explodeAt(const Vec3& p);
  Vec3 aimPoint(const GameObject& t) const;
  WeaponAlarm* alarmOf(GameObject* t) const;
  float age_ = 0;
  float currentSpeed_ = 0;
  bool exploded_ = false;
  Vec3 targetLastPos_{0};
  Vec3 targetVel_{0};
  bool haveTargetPos_ = false;
};

class DamageManager : public Behaviour {
  SKY_TYPE(DamageManager, Behaviour)

  // Scene data.
  int maxHitPoints = 100;
  int hitPoints = 100;
  std::vector<std::string> hitSounds = {"punch", "kick"};  // one played at random per hit, if there is an AudioSource
  TemplateRef deathEffect;
  int groundDamage = 0;  // taken when a collider tagged "Ground" enters its trigger volume

  // Lowers the hit points by `amount` (clamped to 0 and the full value); at 0 the death effect, "OnDead"
  // and the object destroyed, once.
  void ApplyDamage(int amount);
  float fraction() const { return maxHitPoints > 0 ? float(hitPoints) / float(maxHitPoints) : 0.0f; }
  bool dead() const { return dead_; }
  // Called with the remaining fraction after every change; returns an id for unsubscribe.
  int onHitPointsChanged(std::function<void(float)> f);
  void unsubscribe(int id);

  void onTriggerEnter(Collider& other) override;

 private:
  std::vector<std::pair<int, std::function<void(float)>>> listeners_;
  int nextId_ = 1;
  bool dead_ = false;
};

class WeaponAlarm : public Behaviour {
  SKY_TYPE(WeaponAlarm, Behaviour)

  // An enemy starts or stops aiming at this vehicle.
  void setAimedAt(GameObject& by, bool aiming);
  // A missile locks on this vehicle or lets go.
  void setFollowedBy(GameObject& missile, bool following);
  bool radarWarning() const { return radar_; }
  bool rocketWarning() const { return rocket_; }
  // Signals with the new state whenever a warning changes; ids for unsubscribe.
  int onRadarWarning(std::function<void(bool)> f);
  int onRocketWarning(std::function<void(bool)> f);
  void unsubscribe(int id);

  void update() override;

 private:
  void refresh();
  static void prune(std::vector<Ref<GameObject>>& v);
  std::vector<Ref<GameObject>> aimers_, missiles_;
  std::vector<std::pair<int, std::function<void(bool)>>> radarListeners_, rocketListeners_;
  int nextId_ = 1;
  bool radar_ = false, rocket_ = false;
};

class WeaponController : public Behaviour {
  SKY_TYPE(WeaponController, Behaviour)

  // Scene data.
  std::vector<std::string> TargetTag = {"Enemy", "Enemy2", "target"};
  std::vector<Ref<Launcher>> Weapons;  // filled from the launchers among the children when empty
  int CurrentWeapon = 0;
  bool ShowCrosshair = false;

  // Input actions of the helicopter kit that reach the weapons.
  static constexpr int kFireAction = 12;
  static constexpr int kPreviousWeaponAction = 13;
  static constexpr int kNextWeaponAction = 14;

  // Fires the selected launcher once, if the index is valid and the launcher exists.
  void LaunchWeapon();
  // Selects launcher `index`, then fires it.
  void LaunchWeaponAt(int index);
  // Selects the next / previous launcher, wrapping past either end, and signals the change.
  void SwitchWeaponUp();
  void SwitchWeaponDown();
  // The selected launcher, or nullptr when the index is out of range.
  Launcher* GetCurrentWeapon() const;
  // Passes one input action on (fire, previous, next); other actions are ignored.
  void handleAction(int action);
  // Called after every weapon switch; ids for unsubscribe.
  int OnChangeCurrentWeapon(std::function<void()> f);
  void unsubscribe(int id);

  void awake() override;

 protected:
  void changed();

 private:
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextId_ = 1;
};

}  // namespace sky
