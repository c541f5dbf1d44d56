// Collider and Rigidbody components: their scene-data fields and what their methods do to the Bullet body.
#include <algorithm>
#include <cmath>

#include "platform/physics/internal.h"

namespace sky {

using namespace physics_detail;

// ---- Reflection --------------------------------------------------------------------------------------

void Collider::reflect(Reflector<Collider>& r) {
  r.field("isTrigger", &Collider::isTrigger);
  r.field("center", &Collider::center);
}
SKY_REGISTER(Collider)

void BoxCollider::reflect(Reflector<BoxCollider>& r) {
  r.field("size", &BoxCollider::size);
}
SKY_REGISTER(BoxCollider)

void SphereCollider::reflect(Reflector<SphereCollider>& r) {
  r.field("radius", &SphereCollider::radius);
}
SKY_REGISTER(SphereCollider)

void CapsuleCollider::reflect(Reflector<CapsuleCollider>& r) {
  r.field("radius", &CapsuleCollider::radius);
  r.field("height", &CapsuleCollider::height);
  r.enumField("axis", &CapsuleCollider::axis,
              {{"X", CapsuleAxis::X}, {"Y", CapsuleAxis::Y}, {"Z", CapsuleAxis::Z}});
}
SKY_REGISTER(CapsuleCollider)

void MeshCollider::reflect(Reflector<MeshCollider>& r) {
  r.field("vertices", &MeshCollider::vertices);
  r.field("triangles", &MeshCollider::triangles);
}
SKY_REGISTER(MeshCollider)

void Rigidbody::reflect(Reflector<Rigidbody>& r) {
  r.field("mass", &Rigidbody::mass);
  r.field("drag", &Rigidbody::drag);
  r.field("angularDrag", &Rigidbody::angularDrag);
  r.field("useGravity", &Rigidbody::useGravity);
  r.field("isKinematic", &Rigidbody::isKinematic);
  r.enumField("interpolation", &Rigidbody::interpolation,
              {{"None", RigidbodyInterpolation::None},
               {"Interpolate", RigidbodyInterpolation::Interpolate},
               {"Extrapolate", RigidbodyInterpolation::Extrapolate}});
  r.field("freezePositionX", &Rigidbody::freezePositionX);
  r.field("freezePositionY", &Rigidbody::freezePositionY);
  r.field("freezePositionZ", &Rigidbody::freezePositionZ);
  r.field("freezeRotationX", &Rigidbody::freezeRotationX);
  r.field("freezeRotationY", &Rigidbody::freezeRotationY);
  r.field("freezeRotationZ", &Rigidbody::freezeRotationZ);
}
SKY_REGISTER(Rigidbody)

// ---- Collider ----------------------------------------------------------------------------------------

void Collider::onEnable() {
  // system_ is null until the collider is first enabled, which is why the other methods test it or
  // rec_ before use.
  system_ = &gameObject().world().system<PhysicsSystem>();
  system_->impl_->addCollider(*this);
}

void Collider::onDisable() {
  if (system_) system_->impl_->removeCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // The body stored in the record counts only while no reattachment is pending; otherwise the body
  // is looked up afresh. A collider that was never enabled has no system to ask and yields null.
  if (rec_ && !rec_->needsAttach) return rec_->body ? rec_->body->rb : nullptr;
  if (system_) return system_->impl_->resolveBody(*this);
  return nullptr;
}

BoundingBox Collider::bounds() const {
  BoundingBox b;
  // Without a shape the result is a box of zero size at the object's position, not one at the
  // world origin.
  if (!rec_ || !rec_->hasShape) {
    b.min = b.max = transform().position();
    return b;
  }
  btVector3 lo, hi;
  rec_->shape->getAabb(system_->impl_->colliderPose(*rec_), lo, hi);
  b.min = vec(lo);
  b.max = vec(hi);
  return b;
}

bool Collider::containsPoint(const Vec3& p) const {
  if (!rec_ || !rec_->hasShape) return false;
  return system_->impl_->contains(*rec_, bt(p));
}

void MeshCollider::setMesh(std::vector<Vec3> v, std::vector<int> t) {
  // Both vectors arrive by value and are moved in, so a caller that hands over temporaries causes
  // no copy of the mesh.
  vertices = std::move(v);
  triangles = std::move(t);
  ++meshRevision_;
}

// ---- Rigidbody ---------------------------------------------------------------------------------------

namespace {

// Bullet damping keeps (1 - d)^dt of the velocity; drag keeps e^(-drag * dt).
float dampingFromDrag(float drag) {
  // Choosing d = 1 - e^(-drag) makes the two decays equal for every dt. A drag of 1 gives d =
  // 0.632, and a step of 0.02 s keeps 0.368^0.02 = 0.98 of the velocity. Negative drag counts as
  // 0, so it cannot speed a body up.
  return math::clamp(1.0f - std::exp(-std::max(0.0f, drag)), 0.0f, 1.0f);
}

}  // namespace

void Rigidbody::onEnable() {
  system_ = &gameObject().world().system<PhysicsSystem>();
  system_->impl_->addBody(*this);
}

void Rigidbody::onDisable() {
  if (system_) system_->impl_->removeBody(*this);
}

Vec3 Rigidbody::velocity() const {
  if (!rec_) return velocity_;
  // Pending field edits go in first, so an axis frozen just before this call already reads as 0.
  system_->impl_->applyBodyFields(*rec_);
  return vec(rec_->body->getLinearVelocity());
}

void Rigidbody::setVelocity(const Vec3& v) {
  if (!rec_) {
    velocity_ = v;
    return;
  }
  btRigidBody* body = system_->impl_->dynamicBody(*rec_);
  if (!body) return;
  // The linear factor is 0 on frozen axes: with freezePositionY set, (3,2,1) becomes (3,0,1).
  body->setLinearVelocity(bt(v) * body->getLinearFactor());
  // Bullet does not wake a body when its velocity is set, so a sleeping one would stay put.
  // Setting zero gives no reason to wake it.
  if (v != Vec3(0)) body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  if (!rec_) return angularVelocity_;
  system_->impl_->applyBodyFields(*rec_);
  return vec(rec_->body->getAngularVelocity());
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
  if (!rec_) {
    angularVelocity_ = w;
    return;
  }
  btRigidBody* body = system_->impl_->dynamicBody(*rec_);
  if (!body) return;
  // The angular factor drops the part of the spin about frozen axes, as the linear factor does in
  // setVelocity().
  body->setAngularVelocity(bt(w) * body->getAngularFactor());
  if (w != Vec3(0)) body->activate(true);
}

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
  if (!rec_) return;
  btRigidBody* body = system_->impl_->dynamicBody(*rec_);
  if (!body) return;
  // Read after dynamicBody(), which takes up a mass edited since the last step.
  const float m = rec_->mass;
  switch (mode) {
    case ForceMode::Force:
      body->applyCentralForce(bt(f));
      break;
    case ForceMode::Acceleration:
      // Bullet divides by the mass, so multiplying first cancels it: 2 m/s^2 on a 50 kg body is
      // applied as 100 N.
      body->applyCentralForce(bt(f) * m);
      break;
    case ForceMode::Impulse:
      body->applyCentralImpulse(bt(f));
      break;
    case ForceMode::VelocityChange:
      body->applyCentralImpulse(bt(f) * m);
      break;
  }
  body->activate(true);
}

void Rigidbody::addRelativeForce(const Vec3& localF, ForceMode mode) {
  // Only the rotation is applied, not the object's scale, so the force keeps its strength.
  addForce(transform().rotation() * localF, mode);
}

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
  if (!rec_) return;
  btRigidBody* body = system_->impl_->dynamicBody(*rec_);
  if (!body) return;
  btVector3 torque = bt(t);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // An angular acceleration or velocity change needs the inertia: I * a in world axes.
    const btMatrix3x3& R = body->getWorldTransform().getBasis();
    // Bullet keeps the inverse inertia as a diagonal in the body's own frame. The vector is
    // therefore turned into that frame (the transpose undoes the rotation), scaled there and
    // turned back.
    btVector3 local = R.transpose() * torque;
    btVector3 inv = body->getInvInertiaDiagLocal();
    // Dividing by the inverse multiplies by the inertia: 3 rad/s^2 with an inverse of 0.5 needs a
    // torque of 6. An inverse of 0 means the axis cannot turn, so it gets no torque instead of a
    // division by zero.
    for (int i = 0; i < 3; ++i) local[i] = inv[i] > 0 ? local[i] / inv[i] : 0;
    torque = R * local;
  }
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    body->applyTorque(torque);
  else
    body->applyTorqueImpulse(torque);
  body->activate(true);
}

void Rigidbody::addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
  if (!rec_) return;
  btRigidBody* body = system_->impl_->dynamicBody(*rec_);
  if (!body) return;
  // Bullet expects the offset from the centre of mass in world axes; a force through that centre
  // gives no spin.
  btVector3 rel = bt(worldPoint) - body->getCenterOfMassPosition();
  btVector3 force = bt(f);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) force *= rec_->mass;
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    body->applyForce(force, rel);
  else
    body->applyImpulse(force, rel);
  body->activate(true);
}

void Rigidbody::addExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  // The radius test also protects the division by radius in the fall-off.
  if (!rec_ || radius <= 0) return;
  Vec3 com = worldCenterOfMass();
  float dist = math::distance(com, position);
  if (dist > radius) return;
  // Lowering the centre by the modifier tilts the push upward; the fall-off uses the true distance.
  Vec3 from = position - Vec3(0, upwardsModifier, 0);
  // With the explosion 3 m to the side at equal height and a modifier of 3, the push points 45
  // degrees upward.
  Vec3 dir = com - from;
  float len = math::length(dir);
  // The length is measured from the lowered centre, and a value near 0 has no usable direction to
  // normalise.
  dir = len > 1e-5f ? dir / len : Vec3(0, 1, 0);
  // Force 100 with radius 10 at distance 4 pushes with 100 * (1 - 0.4) = 60. Kinematic bodies are
  // turned away inside addForce().
  addForce(dir * (force * (1.0f - dist / radius)), mode);
}

void Rigidbody::movePosition(const Vec3& p) {
  // Only the target is stored, so a second call before the step replaces the first.
  hasMove_ = true;
  movePosition_ = p;
}

void Rigidbody::moveRotation(const Quat& q) {
  hasTurn_ = true;
  moveRotation_ = glm::normalize(q);
}

Vec3 Rigidbody::position() const {
  // Returning the pending target lets moves add up within one step: from x = 0, calling
  // movePosition(position() + 1 along x) twice ends at 2, not 1.
  return hasMove_ ? movePosition_ : transform().position();
}
Quat Rigidbody::rotation() const {
  return hasTurn_ ? moveRotation_ : transform().rotation();
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (!rec_) return transform().position();
  system_->impl_->flush();
  // Tested again because flush() has run in between and may have changed the record.
  if (!rec_) return transform().position();
  return vec(rec_->body->getCenterOfMassPosition());
}

Vec3 Rigidbody::previousPosition() const {
  return prevPosition_;
}
Quat Rigidbody::previousRotation() const {
  return prevRotation_;
}

void Rigidbody::drawPose(float alpha, Vec3& p, Quat& r) const {
  alpha = math::clamp01(alpha);
  // Both outputs are filled before any early exit, so a body without a record or with no
  // interpolation is drawn at its transform.
  p = transform().position();
  r = transform().rotation();
  if (!rec_) return;
  if (interpolation == RigidbodyInterpolation::Interpolate) {
    // This draws up to one step behind: from x = 1 to x = 2, alpha 0.25 gives 1.25.
    p = math::lerp(prevPosition_, p, alpha);
    r = math::slerp(prevRotation_, r, alpha);
  } else if (interpolation == RigidbodyInterpolation::Extrapolate) {
    // At 10 m/s, alpha 0.5 and a 0.02 s step, the body is drawn 0.1 m ahead. The rotation is not
    // extrapolated.
    p += vec(rec_->body->getLinearVelocity()) * (alpha * system_->impl_->lastDt);
  }
}

bool Rigidbody::isSleeping() const {
  // A body outside the simulation does not count as asleep, nor does one that Bullet is only about
  // to put to sleep.
  return rec_ && rec_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
  if (rec_ && !rec_->kinematic) rec_->body->activate(true);
}

void Rigidbody::sleep() {
  if (!rec_ || rec_->kinematic) return;
  // Velocities are cleared first so that the body does not resume its old motion when something
  // wakes it.
  rec_->body->setLinearVelocity(btVector3(0, 0, 0));
  rec_->body->setAngularVelocity(btVector3(0, 0, 0));
  rec_->body->setActivationState(ISLAND_SLEEPING);
}

namespace physics_detail {

btRigidBody* Impl::dynamicBody(BodyRec& b) {
  // The order matters: the field check may mark the body for a rebuild, flush() carries out
  // pending work, and only then are the kinematic state and the body pointer read. Callers treat
  // null as "ignore the command".
  applyBodyFields(b);
  flush();
  return b.kinematic ? nullptr : b.body.get();
}

void Impl::applyBodyFields(BodyRec& b) {
  Rigidbody& rb = *b.rb;
  // The floor keeps the mass above 0, which Bullet takes to mean an immovable body.
  float m = std::max(rb.mass, 1e-4f);
  // These changes are only marked here and left to flush(). The mass of a kinematic body is not
  // compared, so editing it alone marks nothing.
  if (rb.isKinematic != b.kinematic || (!rb.isKinematic && m != b.mass)) {
    b.dirty = true;
    structureDirty = true;
  }
  btRigidBody& body = *b.body;
  if (rb.useGravity != b.gravity) {
    b.gravity = rb.useGravity;
    if (b.gravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      // Clearing the flag does not bring gravity back by itself; the body needs its acceleration
      // set again.
      if (!b.kinematic) body.setGravity(dynamics->getGravity());
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
    // A sleeping body would otherwise hang in place after its gravity is switched on.
    body.activate(true);
  }
  // Unlike the gravity and freeze edits, this one does not wake the body, since damping has
  // nothing to slow in a body at rest.
  if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    body.setDamping(dampingFromDrag(rb.drag), dampingFromDrag(rb.angularDrag));
  }
  // Position axes take bits 0 to 2 and rotation axes bits 3 to 5, so one comparison finds any
  // change. Freezing position Y and rotation X and Z gives 2 + 8 + 32 = 42.
  uint8_t bits = (rb.freezePositionX ? 1 : 0) | (rb.freezePositionY ? 2 : 0) | (rb.freezePositionZ ? 4 : 0) |
                 (rb.freezeRotationX ? 8 : 0) | (rb.freezeRotationY ? 16 : 0) | (rb.freezeRotationZ ? 32 : 0);
  if (bits != b.freezeBits) {
    b.freezeBits = bits;
    body.setLinearFactor(btVector3(bits & 1 ? 0 : 1, bits & 2 ? 0 : 1, bits & 4 ? 0 : 1));
    body.setAngularFactor(btVector3(bits & 8 ? 0 : 1, bits & 16 ? 0 : 1, bits & 32 ? 0 : 1));
    // A frozen axis also stops at once.
    body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    // Releasing an axis may let a resting body move again, so it has to be awake for the next
    // step.
    body.activate(true);
  }
}

}  // namespace physics_detail
}  // namespace sky
