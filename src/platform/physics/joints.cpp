// CharacterJoint: a Bullet cone-twist constraint between two of our bodies. The constraint refers to the
// Bullet bodies, so it is taken out of the world before either of them is destroyed, and made again when a
// body's shape (and with it its body frame) is rebuilt.
#include "platform/physics/internal.h"

#include <algorithm>

namespace sky {

using namespace physics_detail;

void CharacterJoint::reflect(Reflector<CharacterJoint>& r) {
  r.field("connectedBody", &CharacterJoint::connectedBody);
  r.field("anchor", &CharacterJoint::anchor);
  r.field("axis", &CharacterJoint::axis);
  r.field("swingLimit", &CharacterJoint::swingLimit);
  r.field("twistLimit", &CharacterJoint::twistLimit);
}
SKY_REGISTER(CharacterJoint)

void CharacterJoint::onEnable() {
  system_ = &gameObject().world().system<PhysicsSystem>();
  system_->impl_->addJoint(*this);
}

void CharacterJoint::onDisable() {
  if (system_) system_->impl_->removeJoint(*this);
}

bool CharacterJoint::holding() const { return rec_ && rec_->constraint; }

namespace physics_detail {

namespace {

// A frame at `origin` whose X axis (Bullet's twist axis) lies along `axis`.
btTransform axisFrame(const btVector3& origin, const btVector3& axis) {
  btVector3 x = axis.length2() > 1e-8f ? axis.normalized() : btVector3(0, 1, 0);
  btVector3 helper = std::abs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(1, 0, 0);
  btVector3 z = x.cross(helper).normalized();
  btVector3 y = z.cross(x);
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  return btTransform(basis, origin);
}

}  // namespace

void Impl::addJoint(CharacterJoint& j) {
  if (j.rec_) return;
  auto r = std::make_unique<JointRec>();
  r->joint = &j;
  j.rec_ = r.get();
  joints.push_back(std::move(r));
}

void Impl::removeJoint(CharacterJoint& j) {
  JointRec* r = j.rec_;
  if (!r) return;
  releaseJoint(*r);
  j.rec_ = nullptr;
  joints.erase(std::remove_if(joints.begin(), joints.end(), [&](const auto& p) { return p.get() == r; }), joints.end());
}

void Impl::releaseJoint(JointRec& r) {
  if (r.constraint) dynamics->removeConstraint(r.constraint.get());
  r.constraint.reset();
  r.a = r.b = nullptr;
}

void Impl::releaseJointsOf(const BodyRec& b) {
  for (auto& r : joints)
    if (r->constraint && (r->a == &b || r->b == &b)) releaseJoint(*r);
}

void Impl::updateJoints() {
  // The simulated body of a component, or nullptr.
  auto liveBody = [](const Rigidbody* rb) -> BodyRec* {
    BodyRec* b = rb ? rb->rec_ : nullptr;
    return b && !b->dead && b->inWorld ? b : nullptr;
  };
  for (auto& rp : joints) {
    JointRec& r = *rp;
    CharacterJoint& j = *r.joint;
    BodyRec* a = liveBody(j.gameObject().getComponent<Rigidbody>());
    BodyRec* b = liveBody(j.connectedBody.get());
    const bool wanted = a && b && a != b && !(a->kinematic && b->kinematic);
    if (r.constraint && (!wanted || a != r.a || b != r.b || a->builds != r.buildsA || b->builds != r.buildsB))
      releaseJoint(r);
    if (!wanted || r.constraint) continue;
    // The joint's frame in the world now, then in each body's frame.
    const btTransform objectPose = objectWorld(j.transform());
    const btVector3 pivot = objectPose * bt(j.anchor);
    const btVector3 axis = objectPose.getBasis() * bt(j.axis);
    const btTransform frame = axisFrame(pivot, axis);
    btRigidBody& ba = *a->body;
    btRigidBody& bb = *b->body;
    auto c = std::make_unique<btConeTwistConstraint>(ba, bb, ba.getWorldTransform().inverse() * frame,
                                                     bb.getWorldTransform().inverse() * frame);
    const float swing = std::max(0.0f, j.swingLimit) * math::kDeg2Rad;
    c->setLimit(swing, swing, std::max(0.0f, j.twistLimit) * math::kDeg2Rad, 1.0f, 0.3f, 1.0f);
    dynamics->addConstraint(c.get(), true);
    ba.activate(true);
    bb.activate(true);
    r.constraint = std::move(c);
    r.a = a;
    r.b = b;
    r.buildsA = a->builds;
    r.buildsB = b->builds;
  }
}

}  // namespace physics_detail
}  // namespace sky
