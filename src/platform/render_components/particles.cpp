// Particle effects: emission, motion and ageing on game time. Each effect has its own small random
// generator so that effects never disturb the game's seeded random numbers.
#include "platform/render_components.h"

#include <algorithm>
#include <cmath>

namespace sky {

// Runs particle effects as a list of points that age, fall and die. An enabled effect is listed in
// the world's RenderRegistry, whose update calls simulate with the time step. The look, either the
// effect's own fields or a scaled preset, is worked out afresh each step, so edits take hold at
// once. Emission is kept as a debt of particles owed: play loads the burst into it, the rate adds
// to it, and simulate pays it off in whole particles. Stopping ends emission, while live particles
// may run out their time.
void ParticleSystem::reflect(Reflector<ParticleSystem>& r) {
  r.enumField("preset", &ParticleSystem::preset,
              {{"Custom", ParticlePreset::Custom},
               {"Fire", ParticlePreset::Fire},
               {"Smoke", ParticlePreset::Smoke},
               {"Sparks", ParticlePreset::Sparks},
               {"Explosion", ParticlePreset::Explosion},
               {"Trail", ParticlePreset::Trail},
               {"Dust", ParticlePreset::Dust},
               {"Water", ParticlePreset::Water},
               {"Electric", ParticlePreset::Electric}});
  r.field("playOnAwake", &ParticleSystem::playOnAwake);
  r.field("looping", &ParticleSystem::looping);
  r.field("duration", &ParticleSystem::duration);
  r.field("sizeScale", &ParticleSystem::sizeScale);
  r.field("rateScale", &ParticleSystem::rateScale);
  r.field("rate", &ParticleSystem::rate);
  r.field("burst", &ParticleSystem::burst);
  r.field("lifetime", &ParticleSystem::lifetime);
  r.field("speed", &ParticleSystem::speed);
  r.field("spread", &ParticleSystem::spread);
  r.field("startSize", &ParticleSystem::startSize);
  r.field("endSize", &ParticleSystem::endSize);
  r.field("startColor", &ParticleSystem::startColor);
  r.field("endColor", &ParticleSystem::endColor);
  r.field("gravity", &ParticleSystem::gravity);
  r.field("maxParticles", &ParticleSystem::maxParticles);
  r.field("additive", &ParticleSystem::additive);
  r.bind("play", &ParticleSystem::play);
  // Scripts' "stop" maps to the version that leaves live particles to fade. The cast states the
  // exact signature bound.
  r.bind("stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::stopEmitting));
}
SKY_REGISTER(ParticleSystem)

ParticleSystem::Look ParticleSystem::look() const {
  Look l{};
  switch (preset) {
    case ParticlePreset::Custom:
      // Gives the order the preset lists below follow: rate, lifetime, speed, spread, start and
      // end size, gravity, burst, the two colours, additive.
      l = {rate, lifetime, speed, spread, startSize, endSize, gravity, burst, startColor, endColor, additive};
      break;
    case ParticlePreset::Fire:
      // Negative gravity makes the flames rise.
      l = {40, 0.9f, 1.8f, 18, 0.7f, 0.15f, -1.5f, 0, {1, 0.75f, 0.25f, 0.9f}, {0.9f, 0.15f, 0.02f, 0}, true};
      break;
    case ParticlePreset::Smoke:
      l = {12, 3.0f, 1.2f, 20, 0.8f, 2.6f, -0.3f, 0, {0.35f, 0.35f, 0.37f, 0.6f}, {0.55f, 0.55f, 0.58f, 0}, false};
      break;
    case ParticlePreset::Sparks:
      l = {60, 0.5f, 6, 60, 0.12f, 0.02f, 9.81f, 0, {1, 0.9f, 0.5f, 1}, {1, 0.4f, 0.1f, 0}, true};
      break;
    case ParticlePreset::Explosion:
      // No steady rate: all 60 particles come from the burst that play puts in the debt.
      l = {0, 1.1f, 7, 90, 1.6f, 3.2f, -1, 60, {1, 0.8f, 0.3f, 1}, {0.3f, 0.25f, 0.22f, 0}, true};
      break;
    case ParticlePreset::Trail:
      l = {50, 0.5f, 0.2f, 180, 0.35f, 0.05f, 0, 0, {0.7f, 0.85f, 1, 0.8f}, {0.3f, 0.5f, 1, 0}, true};
      break;
    case ParticlePreset::Dust:
      l = {25, 1.5f, 1.5f, 70, 0.6f, 1.8f, 0.5f, 0, {0.7f, 0.62f, 0.5f, 0.5f}, {0.7f, 0.65f, 0.55f, 0}, false};
      break;
    case ParticlePreset::Water:
      l = {80, 1.0f, 8, 6, 0.25f, 0.6f, 9.81f, 0, {0.75f, 0.88f, 1, 0.8f}, {0.8f, 0.9f, 1, 0}, false};
      break;
    case ParticlePreset::Electric:
      l = {70, 0.25f, 4, 180, 0.22f, 0.05f, 0, 0, {0.75f, 0.9f, 1, 1}, {0.3f, 0.5f, 1, 0}, true};
      break;
  }
  // Custom values are taken as written; the scales here adjust presets.
  if (preset != ParticlePreset::Custom) {
    l.rate *= rateScale;
    l.burst = static_cast<int>(std::lround(l.burst * rateScale));
    l.startSize *= sizeScale;
    l.endSize *= sizeScale;
    // Under constant gravity the height reached grows with the square of the speed, so a size
    // scale of 4 doubles the speed and makes the throw four times as high. The max keeps a
    // negative scale out of the root.
    l.speed *= std::sqrt(std::max(0.0f, sizeScale));
  }
  return l;
}

void ParticleSystem::play() {
  playing_ = true;
  // Playing again restarts the clock and the burst but keeps particles already in the air.
  elapsed_ = 0;
  emitDebt_ = static_cast<float>(look().burst);
}

void ParticleSystem::stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::stopEmitting() { stop(false); }

void ParticleSystem::awake() {
  // Different effects of one scene should not move in step.
  seed_ ^= handleIndex() * 2654435761u;
}

void ParticleSystem::onEnable() {
  gameObject().world().system<RenderRegistry>().particles.push_back(this);
  // Happens at every enabling, not just the first.
  if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
  RenderRegistry::remove(gameObject().world().system<RenderRegistry>().particles, this);
  // Clears as well, so an effect enabled again does not show old particles.
  stop(true);
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0) return;
  const Look l = look();
  // Age and move what is alive.
  for (Particle& p : particles_) {
    p.age += dt;
    // Velocity changes before position, so gravity already acts in this step's move.
    p.velocity.y -= l.gravity * dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
  // Comes after ageing, so a stopped effect still moves and retires its last particles.
  if (!playing_) return;

  elapsed_ += dt;
  // Fractions carry over, so the rate holds at any frame rate: 40 a second at 0.02 s adds 0.8,
  // giving no particle, then one with 0.6 left, then one with 0.4.
  emitDebt_ += l.rate * dt;
  auto rnd = [this] {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // Uses 24 bits because a float holds those exactly; the result runs from 0 to 1, both
    // included.
    return static_cast<float>(seed_ & 0xffffff) / static_cast<float>(0xffffff);
  };
  const Transform& t = transform();
  Vec3 origin = t.position();
  Quat rot = t.rotation();
  // The angle is measured from the axis to the cone's edge, so 180 covers the whole sphere.
  float spreadRad = math::clamp(l.spread, 0.0f, 180.0f) * math::kDeg2Rad;
  int cap = std::max(0, maxParticles);
  while (emitDebt_ >= 1 && static_cast<int>(particles_.size()) < cap) {
    emitDebt_ -= 1;
    // A direction inside the cone around the object's up axis.
    float cosA = 1 - rnd() * (1 - std::cos(spreadRad));
    // cosA is drawn evenly between 1 and the cosine of the spread, which covers the cone's cap
    // evenly instead of crowding the axis. The max guards the root against rounding.
    float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
    float phi = rnd() * 2 * math::kPi;
    Vec3 dir = rot * Vec3(sinA * std::cos(phi), cosA, sinA * std::sin(phi));
    Particle p;
    // Starts in world space within a 15 cm cube, times the size scale, so particles do not follow
    // the object afterwards.
    p.position = origin + Vec3(rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f) * (0.15f * sizeScale);
    p.velocity = dir * (l.speed * (0.6f + 0.8f * rnd()));
    p.age = 0;
    // Between 0.7 and 1.3 of the set lifetime, so a burst does not vanish all at once: fire's 0.9
    // s gives 0.63 to 1.17.
    p.life = std::max(0.05f, l.lifetime * (0.7f + 0.6f * rnd()));
    particles_.push_back(p);
  }
  if (emitDebt_ > 1) emitDebt_ = 1;  // at the cap: do not save up a flood
  // Tested after emission, so even an effect of zero duration gets its burst out.
  if (!looping && elapsed_ >= duration) playing_ = false;
}

}  // namespace sky
