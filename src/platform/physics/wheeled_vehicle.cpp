// WheeledVehicle: Bullet's raycast vehicle on a rigid body of ours. The vehicle is a Bullet action that
// runs inside each step; it finds its chassis through the body's record at every step, so a body that is
// rebuilt (a collider added, the mass changed) or taken out of the world is never used stale.
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/internal.h"

namespace sky {

using namespace physics_detail;

namespace {

// Wheel rays: the nearest solid collider the chassis collides with, never the vehicle itself.
struct WheelRayCallback : btCollisionWorld::ClosestRayResultCallback {
  const BodyRec* self;
  WheelRayCallback(const btVector3& from, const btVector3& to, const BodyRec* s)
      : ClosestRayResultCallback(from, to), self(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ProxyInfo* info = infoOf(o);
    if (!info || info->trigger) return false;
    if (info->body == self) return false;
    if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    return (info->layerBits & self->info.collidesWith) != 0;
  }
};

struct WheelRaycaster : btVehicleRaycaster {
  btDynamicsWorld* world = nullptr;
  const BodyRec* self = nullptr;
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    WheelRayCallback cb(from, to, self);
    world->rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    // The vehicle's friction needs a body on the other side; static ground stands in as Bullet's fixed body.
    if (auto* rb = const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_collisionObject)))
      if (!rb->isStaticOrKinematicObject()) return rb;
    return &btTypedConstraint::getFixedBody();
  }
};

}  // namespace

struct WheeledVehicle::Impl : btActionInterface {
  WheeledVehicle* owner = nullptr;
  PhysicsSystem* system = nullptr;  // whose world holds this action
  BodyRec* rec = nullptr;           // the body the vehicle was made for
  WheelRaycaster raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  bool inWorld = false;
  bool wheelsDirty = true;

  void updateAction(btCollisionWorld* world, btScalar dt) override;
  void debugDraw(btIDebugDraw*) override {}

  // The chassis as it stands now, or nullptr while the body is gone, kinematic or out of the world.
  btRigidBody* chassis() const {
    Rigidbody* rb = owner->body();
    if (!rb || rb->rec_ != rec || !rec || rec->dead || !rec->inWorld || rec->kinematic) return nullptr;
    return rec->body.get();
  }
  void build(btRigidBody& body);
  void apply(float dt);
};

void WheeledVehicle::Impl::build(btRigidBody& body) {
  btRaycastVehicle::btVehicleTuning tuning;
  vehicle = std::make_unique<btRaycastVehicle>(tuning, &body, &raycaster);
  vehicle->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
  for (const WheelSetup& w : owner->wheels_)
    vehicle->addWheel(bt(w.connection), btVector3(0, -1, 0), btVector3(-1, 0, 0), w.restLength, w.radius, tuning,
                      w.steered);
  wheelsDirty = false;
}

// Settings and commands into Bullet's wheels, with connection points in the body frame of this step (the
// centre of mass moves when the body's colliders change).
void WheeledVehicle::Impl::apply(float dt) {
  const WheeledVehicle& o = *owner;
  const btTransform toBody = rec->com.inverse();
  const btMatrix3x3 turn = toBody.getBasis();
  int driven = 0;
  for (const WheelSetup& w : o.wheels_) driven += w.driven ? 1 : 0;
  const float mass = std::max(rec->mass, 1e-4f);
  float weightShare = mass * 9.81f / static_cast<float>(std::max<size_t>(1, o.wheels_.size()));
  for (int i = 0; i < vehicle->getNumWheels(); ++i) {
    const WheelSetup& w = o.wheels_[static_cast<size_t>(i)];
    btWheelInfo& info = vehicle->getWheelInfo(i);
    info.m_chassisConnectionPointCS = toBody * bt(w.connection);
    info.m_wheelDirectionCS = turn * btVector3(0, -1, 0);
    info.m_wheelAxleCS = turn * btVector3(-1, 0, 0);
    info.m_suspensionRestLength1 = w.restLength;
    info.m_wheelsRadius = w.radius;
    info.m_suspensionStiffness = o.suspensionStiffness;
    info.m_wheelsDampingCompression = o.suspensionCompression;
    info.m_wheelsDampingRelaxation = o.suspensionDamping;
    info.m_maxSuspensionTravelCm = o.maxSuspensionTravel * 100.0f;
    info.m_frictionSlip = o.frictionSlip;
    info.m_rollInfluence = o.rollInfluence;
    // Enough to hold several times the wheel's share of the weight on a hard landing.
    info.m_maxSuspensionForce = weightShare * 8.0f;
    info.m_engineForce = w.driven && driven > 0 ? o.engine_ / static_cast<float>(driven) : 0.0f;
    // Bullet's brake is the largest rolling impulse a wheel may take in one step.
    float brake = o.brake_ + (w.handbraked ? o.handbrake_ : 0.0f);
    info.m_brake = std::max(0.0f, brake) * dt;
    info.m_steering = w.steered ? o.steer_ * math::kDeg2Rad : 0.0f;
  }
}

void WheeledVehicle::Impl::updateAction(btCollisionWorld*, btScalar dt) {
  btRigidBody* body = chassis();
  if (!body || !vehicle || vehicle->getRigidBody() != body) return;
  apply(dt);
  if (owner->engine_ != 0 || owner->steer_ != 0) body->activate(true);
  if (!body->isActive()) return;
  vehicle->updateVehicle(dt);
}

void WheeledVehicle::reflect(Reflector<WheeledVehicle>& r) {
  r.field("suspensionStiffness", &WheeledVehicle::suspensionStiffness);
  r.field("suspensionCompression", &WheeledVehicle::suspensionCompression);
  r.field("suspensionDamping", &WheeledVehicle::suspensionDamping);
  r.field("maxSuspensionTravel", &WheeledVehicle::maxSuspensionTravel);
  r.field("frictionSlip", &WheeledVehicle::frictionSlip);
  r.field("rollInfluence", &WheeledVehicle::rollInfluence);
}
SKY_REGISTER(WheeledVehicle)

WheeledVehicle::WheeledVehicle() = default;
WheeledVehicle::~WheeledVehicle() = default;

Rigidbody* WheeledVehicle::body() const {
  if (Rigidbody* rb = body_.get()) return rb;
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  body_ = rb;
  return rb;
}

int WheeledVehicle::addWheel(const WheelSetup& w) {
  WheelSetup s = w;
  s.radius = std::max(s.radius, 0.01f);
  s.restLength = std::max(s.restLength, 0.0f);
  wheels_.push_back(s);
  if (impl_) impl_->wheelsDirty = true;
  return static_cast<int>(wheels_.size()) - 1;
}

void WheeledVehicle::clearWheels() {
  wheels_.clear();
  if (impl_) impl_->wheelsDirty = true;
}

void WheeledVehicle::setEngineForce(float n) { engine_ = std::isfinite(n) ? n : 0.0f; }
void WheeledVehicle::setBrake(float n) { brake_ = std::isfinite(n) ? std::max(0.0f, n) : 0.0f; }
void WheeledVehicle::setHandbrake(float n) { handbrake_ = std::isfinite(n) ? std::max(0.0f, n) : 0.0f; }
void WheeledVehicle::setSteering(float deg) { steer_ = std::isfinite(deg) ? math::clamp(deg, -80.0f, 80.0f) : 0.0f; }

float WheeledVehicle::forwardSpeed() const {
  Rigidbody* rb = body();
  if (!rb) return 0;
  return math::dot(rb->velocity(), transform().forward());
}

bool WheeledVehicle::wheelGrounded(int i) const {
  if (!impl_ || !impl_->vehicle || i < 0 || i >= impl_->vehicle->getNumWheels()) return false;
  return impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
}

int WheeledVehicle::groundedWheels() const {
  int n = 0;
  for (int i = 0; i < wheelCount(); ++i) n += wheelGrounded(i) ? 1 : 0;
  return n;
}

Vec3 WheeledVehicle::wheelPosition(int i) const {
  if (i < 0 || i >= wheelCount()) return transform().position();
  const WheelSetup& w = wheels_[static_cast<size_t>(i)];
  float length = w.restLength;
  if (impl_ && impl_->vehicle && i < impl_->vehicle->getNumWheels()) {
    const btWheelInfo& info = impl_->vehicle->getWheelInfo(i);
    if (info.m_raycastInfo.m_isInContact) length = info.m_raycastInfo.m_suspensionLength;
  }
  return transform().transformPoint(w.connection - Vec3(0, length, 0));
}

float WheeledVehicle::wheelSpin(int i) const {
  if (!impl_ || !impl_->vehicle || i < 0 || i >= impl_->vehicle->getNumWheels()) return 0;
  return std::fmod(impl_->vehicle->getWheelInfo(i).m_rotation * math::kRad2Deg, 360.0f);
}

void WheeledVehicle::onEnable() {
  if (!impl_) {
    impl_ = std::make_unique<Impl>();
    impl_->owner = this;
  }
  // The action joins the world at the first physics step that finds the body built (fixedUpdate below).
}

void WheeledVehicle::onDisable() {
  if (!impl_ || !impl_->inWorld) return;
  if (PhysicsSystem* sys = gameObject().world().findSystem<PhysicsSystem>(); sys && sys == impl_->system)
    sys->impl_->dynamics->removeAction(impl_.get());
  impl_->inWorld = false;
  impl_->system = nullptr;
}

void WheeledVehicle::fixedUpdate() {
  if (!impl_) return;
  Rigidbody* rb = body();
  if (!rb || !rb->rec_ || !rb->system_) return;
  BodyRec* rec = rb->rec_;
  PhysicsSystem* sys = rb->system_;
  if (impl_->inWorld && impl_->system != sys) onDisable();
  if (!impl_->vehicle || impl_->rec != rec || impl_->wheelsDirty || impl_->vehicle->getRigidBody() != rec->body.get()) {
    impl_->rec = rec;
    impl_->raycaster.world = sys->impl_->dynamics.get();
    impl_->raycaster.self = rec;
    impl_->build(*rec->body);
  }
  if (!impl_->inWorld) {
    sys->impl_->dynamics->addAction(impl_.get());
    impl_->system = sys;
    impl_->inWorld = true;
  }
}

}  // namespace sky
