/*
 * Builds jointed figures with FigureRig on objects that carry an Animator, and checks which pose
 * is chosen and where the joints end up. The usual path is to set a parameter, trigger or clip,
 * step the world, and then read basePose(), actionPose() or a joint's transform, because the rig
 * does its work during the frame. For the base pose, holdPose wins over a playing clip, and a clip
 * wins over the controller's rules. Actions such as a punch are reported separately from the base
 * pose, and IK goals set by a listener then pull the hands away from the animation.
 */
#include "platform/animation.h"

#include <gtest/gtest.h>

#include <functional>

namespace sky {
namespace {

class FigureRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    hero = world.createObject("hero");
    anim = hero->addComponent<Animator>();
    anim->controller = "Hero";
    FigureLook look;
    look.hasCape = true;
    rig = FigureRig::build(*hero, look);
  }
  // Gives a joint's place in the hero's own space, so the checks hold wherever the hero stands: y
  // is the height above its feet and z the distance in front.
  Vec3 local(FigureJoint j) { return hero->transform().inverseTransformPoint(rig->part(j)->position()); }

  World world;
  GameObject* hero = nullptr;
  Animator* anim = nullptr;
  FigureRig* rig = nullptr;
};

TEST_F(FigureRigTest, BuildsEveryPartAndStandsOnItsSoles) {
  // This includes the cape, because the fixture asks for one; the plain figure below shows that
  // the cape is otherwise null.
  for (int i = 0; i < kFigureJointCount; ++i)
    EXPECT_NE(rig->part(static_cast<FigureJoint>(i)), nullptr) << figurePartName(static_cast<FigureJoint>(i));
  world.step(1);
  EXPECT_EQ(rig->basePose(), "locomotion");
  // The foot joint sits a little above the sole, so about 0.06 m here means that the sole is on
  // the ground.
  EXPECT_NEAR(local(FigureJoint::FootL).y, 0.06f, 0.03f);
  EXPECT_NEAR(local(FigureJoint::Head).y, 1.57f, 0.05f);
  // Without a cape asked for, none is made.
  GameObject* plain = world.createObject("plain");
  FigureRig* r2 = FigureRig::build(*plain);
  EXPECT_EQ(r2->part(FigureJoint::Cape), nullptr);
}

TEST_F(FigureRigTest, ParametersChooseThePose) {
  struct Case {
    const char* param;
    const char* pose;
  };
  const Case cases[] = {{"fly", "fly"},     {"crawl", "crawl"}, {"swing", "swing"},   {"hadu", "hadu"},
                        {"hadu2", "hadu2"}, {"hadu3", "hadu3"}, {"throw", "throw"},   {"DriveCar", "sit"},
                        {"down", "knockedDown"}, {"up", "getUp"}, {"isDead", "death"}};
  for (const Case& c : cases) {
    anim->setBool(c.param, true);
    world.step(1);
    EXPECT_EQ(rig->basePose(), c.pose) << c.param;
    // Going back to "locomotion" within one frame shows that no pose lingers, and leaves the
    // parameters clean for the next case.
    anim->setBool(c.param, false);
    world.step(1);
    EXPECT_EQ(rig->basePose(), "locomotion") << c.param;
  }
  anim->setBool("IsGrounded", false);
  // Off the ground, the sign of "Jump" tells rising from falling: 3 gives "jump" and -3 gives
  // "fall".
  anim->setFloat("Jump", 3);
  world.step(1);
  EXPECT_EQ(rig->basePose(), "jump");
  anim->setFloat("Jump", -3);
  world.step(1);
  EXPECT_EQ(rig->basePose(), "fall");
  anim->setBool("IsGrounded", true);
  world.step(1);
  // Touching the ground again starts a short landing action, which is why this reads actionPose()
  // and not basePose().
  EXPECT_EQ(rig->actionPose(), "land");
}

TEST_F(FigureRigTest, APoseRuleReadsItsParameterAsItsTypeSays) {
  AnimatorController c;
  c.name = "PoseRuleTable";
  using T = AnimatorParameterType;
  using C = PoseCondition;
  c.parameters = {{"b", T::Bool}, {"t", T::Trigger}, {"i", T::Int}, {"f", T::Float}, {"j", T::Int, 2.6f}};
  // Rules are tried from the top and the first that holds gives the pose. The last one holds with
  // the declared values: j is an int, so its 2.6 reads as 2, which is below 2.5, whereas 2.6
  // itself would not be. It therefore serves as the answer when no other rule applies.
  c.poses = {
      {"missing", C::IsFalse, 0, "undeclared"},  // a name not declared never holds
      {"t", C::IsTrue, 0, "trigger"},           {"i", C::Equals, 2, "intTwo"}, {"f", C::Above, 0.5f, "floatAbove"},
      {"f", C::Below, -0.5f, "floatBelow"},     {"b", C::IsTrue, 0, "bool"},   {"i", C::IsTrue, 0, "intSet"},
      {"j", C::Below, 2.5f, "wholeNumber"}};  // 2.6 declared as an integer reads as 2
  AnimatorControllers::define(c);
  struct Case {
    const char* what;
    std::function<void(Animator&)> set;
    const char* pose;
  };
  // Some cases turn on a detail. An integer of -3 is not 2 but is not zero either, so it passes
  // the IsTrue rule. A float of exactly 0.5 is not above 0.5. Setting "b" as a float is ignored,
  // since it is a bool. With everything set, "t", "i" and "b" all have a rule that holds, and the
  // trigger's comes first.
  const Case cases[] = {
      {"the declared values", [](Animator&) {}, "wholeNumber"},
      {"a bool set", [](Animator& a) { a.setBool("b", true); }, "bool"},
      {"a trigger set", [](Animator& a) { a.setTrigger("t"); }, "trigger"},
      {"an integer equal", [](Animator& a) { a.setInteger("i", 2); }, "intTwo"},
      {"another integer", [](Animator& a) { a.setInteger("i", -3); }, "intSet"},
      {"a float above", [](Animator& a) { a.setFloat("f", 0.7f); }, "floatAbove"},
      {"a float below", [](Animator& a) { a.setFloat("f", -0.7f); }, "floatBelow"},
      {"a float at the bound", [](Animator& a) { a.setFloat("f", 0.5f); }, "wholeNumber"},
      {"a bool's value set as a float", [](Animator& a) { a.setFloat("b", 1); }, "wholeNumber"},
      {"everything at once",
       [](Animator& a) {
         a.setBool("b", true);
         a.setTrigger("t");
         a.setInteger("i", 2);
       },
       "trigger"},
  };
  for (const Case& k : cases) {
    // A new world and animator for each case, so values and triggers set by one do not reach the
    // next.
    World w;
    GameObject* o = w.createObject("figure");
    auto* a = o->addComponent<Animator>();
    a->controller = "PoseRuleTable";
    FigureRig* r = FigureRig::build(*o);
    k.set(*a);
    w.step(1);
    EXPECT_EQ(r->basePose(), k.pose) << k.what;
  }
}

TEST_F(FigureRigTest, RunningSwingsTheLegsAndNeverMovesTheObject) {
  anim->setFloat("Forward", 1);
  // Placed away from the origin, so that a rig writing its own position into the object would be
  // noticed.
  hero->transform().setPosition({5, 0, 5});
  // The limits start inside out, so the first sample sets both.
  float minZ = 1e9f, maxZ = -1e9f;
  for (int i = 0; i < 60; ++i) {
    world.step(1);
    float z = local(FigureJoint::FootL).z;
    minZ = std::min(minZ, z);
    maxZ = std::max(maxZ, z);
  }
  EXPECT_GT(maxZ - minZ, 0.5f) << "the left foot travels back and forth";
  // Compared exactly: the swing belongs to the joints, and the object's own transform must stay as
  // the game set it.
  EXPECT_EQ(hero->transform().position(), Vec3(5, 0, 5));
  EXPECT_EQ(hero->transform().rotation(), Quat(1, 0, 0, 0));
}

TEST_F(FigureRigTest, APunchTriggerThrowsTheFistForward) {
  // Lets the figure settle first, so the rest position is taken from the standing pose.
  world.step(5);
  float restZ = local(FigureJoint::HandL).z;
  anim->setTrigger("punchL");
  float maxZ = restZ;
  for (int i = 0; i < 12; ++i) {  // 0.4 s at 30 frames a second
    world.step(1);
    if (i == 0) {
      EXPECT_EQ(rig->actionPose(), "punchL");
    }
    // Keeps the furthest reach, because the fist is drawn back again before the punch ends.
    maxZ = std::max(maxZ, local(FigureJoint::HandL).z);
  }
  EXPECT_GT(maxZ - restZ, 0.35f);
  EXPECT_FALSE(anim->isTriggerSet("punchL")) << "the rig used the trigger";
  // Fifteen frames have now passed, 0.5 s, so the 0.4 s punch is over and no action is left.
  world.step(3);
  EXPECT_EQ(rig->actionPose(), "");
}

TEST_F(FigureRigTest, DeathLaysTheFigureDown) {
  anim->setBool("isDead", true);
  // Two seconds are enough for the fall to finish; the head, about 1.57 m up when standing, ends
  // below 0.4 m.
  world.advance(2);
  EXPECT_LT(local(FigureJoint::Head).y, 0.4f);
}

// Sets the right hand's goal in the IK pass, as behaviours do.
class Reacher : public Behaviour {
  SKY_TYPE(Reacher, Behaviour)
  Vec3 goal{0};
  float weight = 1;
  // Sets the goal again in every IK pass, since a goal that is not refreshed lapses and the hand
  // returns to the animation. The object must have an Animator, as the pointer is not checked.
  void onAnimatorIK(int) override {
    auto* a = gameObject().getComponent<Animator>();
    a->setIKPositionWeight(AvatarIKGoal::RightHand, weight);
    a->setIKPosition(AvatarIKGoal::RightHand, goal);
  }
};
void Reacher::reflect(Reflector<Reacher>&) {}
SKY_REGISTER(Reacher)

TEST_F(FigureRigTest, HandsReachTheirIKGoals) {
  world.step(2);
  Vec3 shoulder = rig->part(FigureJoint::UpperArmR)->position();
  // The offset is about 0.42 m long, the root of 0.01 + 0.04 + 0.1225, so the 0.56 m arm can reach
  // it with the elbow bent.
  Vec3 goal = shoulder + Vec3(0.1f, 0.2f, 0.35f);  // within reach (arm 0.56 m)

  auto* r = hero->addComponent<Reacher>();
  r->goal = goal;
  world.step(2);
  EXPECT_LT(math::distance(rig->part(FigureJoint::HandR)->position(), goal), 0.02f);

  // Out of reach: the arm points straight at the goal.
  r->goal = shoulder + Vec3(0, 0, 3);
  world.step(1);
  Vec3 hand = rig->part(FigureJoint::HandR)->position();
  // The hand cannot get 3 m away, so only its direction is checked: a dot product above 0.99 means
  // within about 8 degrees.
  EXPECT_GT(math::dot(math::normalize(hand - shoulder), Vec3(0, 0, 1)), 0.99f);

  // Half weight: half way between the animation and the goal.
  world.step(1);
  r->goal = goal;
  // With no weight the goal has no effect, so this frame shows where the animation alone puts the
  // hand. That is the other end of the half-way point measured next.
  r->weight = 0;
  world.step(1);
  Vec3 free = rig->part(FigureJoint::HandR)->position();
  r->weight = 0.5f;
  world.step(1);
  Vec3 half = rig->part(FigureJoint::HandR)->position();
  // The tolerance leaves room for the animation moving on by one frame between the two
  // measurements.
  EXPECT_LT(math::distance(half, (free + goal) * 0.5f), 0.05f);
}

TEST_F(FigureRigTest, ASwitchedOffAnimatorFreezesTheFigure) {
  anim->setFloat("Forward", 1);
  world.step(5);
  Quat thigh = rig->part(FigureJoint::ThighL)->localRotation();
  anim->setEnabled(false);
  world.step(5);
  // Compared exactly, in mid-stride: with the animator off the joints hold their last pose and do
  // not go back to a rest pose.
  EXPECT_EQ(rig->part(FigureJoint::ThighL)->localRotation(), thigh);
}

TEST_F(FigureRigTest, AClipOverridesTheParametersAndHoldPoseOverridesAll) {
  auto* clips = hero->addComponent<ClipPlayer>();
  clips->play("crawl");
  anim->setBool("fly", true);
  world.step(1);
  EXPECT_EQ(rig->basePose(), "crawl");
  // The clip and the "fly" parameter are both still set, so "sit" has to win over the two
  // together.
  rig->holdPose = "sit";
  world.step(1);
  EXPECT_EQ(rig->basePose(), "sit");
}

TEST_F(FigureRigTest, EnemiesWalkWhenTheyMoveOverTheGround) {
  GameObject* b = world.createObject("brawler");
  auto* ba = b->addComponent<Animator>();
  ba->controller = "Brawler";
  FigureRig* br = FigureRig::build(*b);
  world.step(5);
  float still = math::angle(br->part(FigureJoint::ThighL)->localRotation(), Quat(1, 0, 0, 0));
  float maxAngle = 0;
  for (int i = 0; i < 30; ++i) {
    // Moves the object 0.1 m a frame and sets no speed parameter, so the walk can only come from
    // the distance covered.
    b->transform().translate({0, 0, 3.0f / 30}, Space::World);  // 3 m/s
    world.step(1);
    // Measures the thigh's turn from its unrotated state. Standing still it stays under 5 degrees,
    // and the largest swing while walking has to pass 20.
    maxAngle = std::max(maxAngle, math::angle(br->part(FigureJoint::ThighL)->localRotation(), Quat(1, 0, 0, 0)));
  }
  EXPECT_LT(still, 5);
  EXPECT_GT(maxAngle, 20);
  // For this controller "isDead" is a trigger, whereas the hero's is a bool, so the setter has to
  // match or the call would be ignored.
  ba->setTrigger("isDead");
  world.step(1);
  EXPECT_EQ(br->basePose(), "death");
}

}  // namespace
}  // namespace sky
