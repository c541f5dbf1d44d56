/*
 * Moves a bolt a little each frame until a contact ends it. Trigger and collision callbacks both
 * lead to hit(), which filters by tag, deals the damage, starts the sound and schedules the
 * removal. The first accepted hit spends the bolt for good.
 */
#include "weapons/Particle.h"

#include "gameplay/GamePlayManager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render_components.h"
#include "weapons/DamageByTag.h"

namespace sky {

void Particle::reflect(Reflector<Particle>& r) {
  r.field("gpm", &Particle::gpm);
  r.field("explosionSound", &Particle::explosionSound);
  r.field("Speed", &Particle::Speed);
}
SKY_REGISTER(Particle)

void Particle::awake() {
  if (!gpm) gpm = gameObject().world().findObjectOfType<GamePlayManager>(true);
}

void Particle::update() { transform().translate(transform().forward() * Speed * Time::deltaTime(), Space::World); }

void Particle::onTriggerEnter(Collider& other) { hit(other.gameObject()); }

void Particle::onCollisionEnter(const Collision& collision) {
  GameObject* other = collision.gameObject.get();
  if (!other) return;
  Log::info("this: " + name() + " other: " + other->name());
  hit(*other);
}

bool Particle::hit(GameObject& other) {
  if (oneTimeCheck) return false;
  // A tag outside this list returns before the bolt is marked as spent, so it can still hit
  // something later.
  if (!damage_by_tag::tagIn(other, {"Untagged", "Vehicle", "grap", "Grass", "Enemy", "Enemy2", "robot"})) return false;
  const std::string& tag = other.tag();
  // Set before any damage, because the object exists for two more seconds and another contact must
  // not hurt a second time.
  oneTimeCheck = true;
  if (tag == "Vehicle") damage_by_tag::hitVehicle(other, true);
  else if (tag == "Enemy" || tag == "robot") damage_by_tag::hurtEnemy(other, kDamage);
  else if (tag == "Enemy2") damage_by_tag::hurtKit(other, kDamage, &gameObject());
  Log::info("?");
  World& w = gameObject().world();
  if (AudioSource* sound = explosionSound.get()) {
    GameObject& s = sound->gameObject();
    // A sound on a child object has to leave the bolt's hierarchy before the bolt is deactivated
    // below, since that would silence it too. Once detached it needs its own timed removal.
    if (&s != &gameObject() && s.transform().isChildOf(transform())) {
      s.transform().setParent(nullptr);
      for (ParticleSystem* burst : s.getComponentsInChildren<ParticleSystem>(true)) burst->play();
      w.destroy(&s, kRemoveAfter);
    }
    sound->play();
  }
  gameObject().setActive(false);
  w.destroy(&gameObject(), kRemoveAfter);
  return true;
}

}  // namespace sky
