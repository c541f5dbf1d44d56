// Character joints: a limb hangs from its parent at the anchor, swings no further than its limit (a table
// of limits), stays loose while both bodies are kinematic, lets go safely when a body goes and takes hold
// again, and two joined bodies never push each other apart.
#include <cmath>

#include "physics_world.h"

namespace sky::test {
namespace {

class JointWorld : public PhysicsWorld {
 protected:
  // A kinematic block at 5 m with a 1 m limb hanging from its underside (anchor at the limb's top).
  void build(float swing, float twist = 10, bool limbKinematic = false) {
    top = make("top", {0, 5, 0});
    box(top, {0.4f, 0.4f, 0.4f});
    topBody = body(top, 5, true);
    limb = make("limb", {0, 4.8f, 0});
    box(limb, {0.2f, 1.0f, 0.2f})->center = {0, -0.5f, 0};
    limbBody = body(limb, 2, limbKinematic);
    joint = limb->addComponent<CharacterJoint>();
    joint->connectedBody = topBody;
    joint->axis = {0, -1, 0};
    joint->swingLimit = swing;
    joint->twistLimit = twist;
  }
  // Degrees between the limb's long axis and straight down.
  float swingAngle() const {
    Vec3 down = limb->transform().rotation() * Vec3(0, -1, 0);
    return std::acos(math::clamp(-down.y, -1.0f, 1.0f)) * math::kRad2Deg;
  }
  float anchorGap() const { return math::distance(limb->transform().position(), Vec3(0, 4.8f, 0)); }

  GameObject *top = nullptr, *limb = nullptr;
  Rigidbody *topBody = nullptr, *limbBody = nullptr;
  CharacterJoint* joint = nullptr;
};

TEST_F(JointWorld, ALimbSwingsNoFurtherThanItsLimit) {
  for (float limit : {15.0f, 30.0f, 60.0f}) {
    SCOPED_TRACE(limit);
    w.clear();
    build(limit);
    steps(2);
    ASSERT_TRUE(joint->holding());
    // A hard kick sideways at the limb's foot.
    limbBody->addForceAtPosition({12, 0, 0}, limb->transform().position() + Vec3(0, -1, 0), ForceMode::Impulse);
    float widest = 0, gap = 0;
    for (int i = 0; i < 150; ++i) {
      steps(1);
      widest = std::max(widest, swingAngle());
      gap = std::max(gap, anchorGap());
    }
    EXPECT_GT(widest, limit * 0.7f) << "the kick swings it up to the limit";
    EXPECT_LT(widest, limit * 1.3f + 2) << "and little further (the limits are soft)";
    EXPECT_LT(gap, 0.08f) << "it stays on its anchor";
  }
}

TEST_F(JointWorld, WithoutTheJointTheSameKickThrowsTheLimbAway) {
  build(30);
  joint->setEnabled(false);
  steps(2);
  EXPECT_FALSE(joint->holding());
  limbBody->addForceAtPosition({60, 0, 0}, limb->transform().position() + Vec3(0, -1, 0), ForceMode::Impulse);
  steps(60);
  EXPECT_GT(anchorGap(), 1.0f);
}

TEST_F(JointWorld, LooseWhileBothAreKinematicAndHoldsOnceOneFalls) {
  build(20, 10, true);
  steps(3);
  EXPECT_FALSE(joint->holding());
  limb->transform().setRotation(math::euler(0, 0, 10));  // animated: the kinematic limb goes where it is put
  steps(2);
  EXPECT_NEAR(swingAngle(), 10, 0.5f);
  limbBody->isKinematic = false;
  steps(2);
  EXPECT_TRUE(joint->holding());
  steps(150);
  // It hangs within its 20 degrees counted from the pose it had when it fell (10 degrees out).
  EXPECT_LT(anchorGap(), 0.08f);
  EXPECT_LT(swingAngle(), 10 + 20 + 6);
}

TEST_F(JointWorld, ABodyThatGoesLetsTheJointGoAndABodyBackTakesHoldAgain) {
  build(30);
  steps(2);
  ASSERT_TRUE(joint->holding());
  topBody->setEnabled(false);
  steps(2);
  EXPECT_FALSE(joint->holding());
  topBody->setEnabled(true);
  steps(2);
  EXPECT_TRUE(joint->holding());
  w.destroy(top);
  steps(3);
  EXPECT_FALSE(joint->holding());
  steps(20);
  EXPECT_LT(limb->transform().position().y, 4.5f) << "free, it falls";
}

TEST_F(JointWorld, JoinedBodiesDoNotPushEachOtherApart) {
  // Two dynamic boxes overlapping at the joint, as a ragdoll's parts do at the hips.
  ground();
  GameObject* a = make("a", {0, 2, 0});
  box(a, {0.6f, 0.6f, 0.6f});
  Rigidbody* ra = body(a, 5);
  GameObject* b = make("b", {0, 1.6f, 0});
  box(b, {0.5f, 0.5f, 0.5f});
  body(b, 5);
  auto* j = b->addComponent<CharacterJoint>();
  j->connectedBody = ra;
  j->swingLimit = 5;
  j->twistLimit = 5;
  steps(2);
  const float start = math::distance(a->transform().position(), b->transform().position());
  steps(100);
  EXPECT_NEAR(math::distance(a->transform().position(), b->transform().position()), start, 0.1f);
}

}  // namespace
}  // namespace sky::test
