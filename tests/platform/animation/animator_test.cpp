/*
 * Exercises Animator and ClipPlayer on objects in a small World, mostly by changing a setting,
 * stepping frames and reading back the result. An animator's parameters come from the controller
 * it names and from its own "type:name" list, and a setter takes effect only on a declared name of
 * the matching type. The probe behaviours write their callbacks to the list behind g_calls, so a
 * test must point it at a live vector before stepping and set it back to null before that vector
 * goes. Times in the checks follow from the number of frames multiplied by the step length.
 */
#include "platform/animation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sky {
namespace {

class AnimatorTest : public ::testing::Test {
 protected:
  // Log messages outlive a test, so they are cleared here; otherwise Log::contains could find a
  // message from an earlier one.
  void SetUp() override { Log::setEcho(false); Log::clear(); }
  World world;
};

TEST_F(AnimatorTest, DeclaredParametersKeepTheirValuesAndUnknownNamesAreIgnored) {
  GameObject* o = world.createObject("hero");
  auto* a = o->addComponent<Animator>();
  a->controller = "Hero";
  // Adds to the controller's own parameters. "fly", "Forward" and "IsGrounded", used below, are
  // not in this list and come from the "Hero" controller.
  a->parameters = {"bool:open", "int:Stage", "trigger:complete", "float:Blend"};

  a->setBool("fly", true);
  a->setFloat("Forward", 0.75f);
  a->setInteger("Stage", 3);
  a->setFloat("Blend", -2);
  a->setBool("open", true);
  EXPECT_TRUE(a->getBool("fly"));
  EXPECT_FLOAT_EQ(a->getFloat("Forward"), 0.75f);
  EXPECT_EQ(a->getInteger("Stage"), 3);
  EXPECT_FLOAT_EQ(a->getFloat("Blend"), -2);
  EXPECT_TRUE(a->getBool("open"));
  EXPECT_TRUE(a->getBool("IsGrounded")) << "the hero starts on the ground";

  // Names the animator does not have, and names used with the wrong type, change nothing.
  a->setBool("noSuchBool", true);
  a->setFloat("noSuchFloat", 4);
  a->setTrigger("noSuchTrigger");
  // "fly" is a bool and "Forward" a float, so these two calls name real parameters with the wrong
  // type. The last two checks show that the earlier values stand.
  a->setFloat("fly", 1);
  a->setBool("Forward", false);
  // Reading an unknown name is allowed and gives false or zero.
  EXPECT_FALSE(a->getBool("noSuchBool"));
  EXPECT_FLOAT_EQ(a->getFloat("noSuchFloat"), 0);
  EXPECT_FALSE(a->isTriggerSet("noSuchTrigger"));
  EXPECT_FALSE(a->hasParameter("noSuchBool"));
  EXPECT_TRUE(a->getBool("fly"));
  EXPECT_FLOAT_EQ(a->getFloat("Forward"), 0.75f);
}

TEST_F(AnimatorTest, TriggersStaySetUntilConsumedOrReset) {
  auto* a = world.createObject("b")->addComponent<Animator>();
  a->controller = "Brawler";
  a->setTrigger("leftKick");
  EXPECT_TRUE(a->isTriggerSet("leftKick"));
  a->resetTrigger("leftKick");
  EXPECT_FALSE(a->isTriggerSet("leftKick"));
  a->setTrigger("isHit");
  // consumeTrigger() reports whether the trigger was set and clears it in the same call, so the
  // second call returns false and one trigger cannot start two actions.
  EXPECT_TRUE(a->consumeTrigger("isHit"));
  EXPECT_FALSE(a->consumeTrigger("isHit"));
}

TEST_F(AnimatorTest, BadDeclarationsAndControllersAreReported) {
  auto* a = world.createObject("x")->addComponent<Animator>();
  a->controller = "NoSuchController";
  // The first entry has a type that does not exist and the second has no name. Both are reported
  // and declare nothing.
  a->parameters = {"colour:red", "bool"};
  EXPECT_FALSE(a->hasParameter("red"));
  EXPECT_TRUE(Log::contains("unknown controller 'NoSuchController'"));
  EXPECT_TRUE(Log::contains("bad parameter 'colour:red'"));
  EXPECT_TRUE(Log::contains("bad parameter 'bool'"));
}

// The definition an animator plays by follows its controller's name however often the name changes, and
// a definition made again is the one it then sees; with no name, or an unknown one, it has none.
TEST_F(AnimatorTest, TheDefinitionFollowsTheControllerNameAndItsRedefinition) {
  AnimatorController first;
  first.name = "DefinitionTestA";
  first.speedParameter = "SpeedA";
  // Definitions are kept by name in a registry outside the World, so they last beyond this test.
  // The unusual names keep them apart from the game's controllers.
  AnimatorControllers::define(first);
  AnimatorController second;
  second.name = "DefinitionTestB";
  second.speedParameter = "SpeedB";
  AnimatorControllers::define(second);
  auto* a = world.createObject("x")->addComponent<Animator>();
  EXPECT_EQ(a->controllerDefinition(), nullptr);
  const struct {
    const char* name;
    const char* speed;  // nullptr: no definition
  } steps[] = {{"DefinitionTestA", "SpeedA"}, {"DefinitionTestB", "SpeedB"}, {"", nullptr},
               {"DefinitionTestA", "SpeedA"}, {"NoSuchDefinition", nullptr}, {"DefinitionTestB", "SpeedB"}};
  // The steps go back to names used before, with an empty and an unknown name between them, so a
  // definition remembered from an earlier step would show up as a wrong speedParameter or a
  // missing null.
  for (const auto& step : steps) {
    a->controller = step.name;
    const AnimatorController* c = a->controllerDefinition();
    if (!step.speed) {
      EXPECT_EQ(c, nullptr) << step.name;
      continue;
    }
    ASSERT_NE(c, nullptr) << step.name;
    EXPECT_EQ(c->name, step.name);
    EXPECT_EQ(c->speedParameter, step.speed);
  }
  second.speedParameter = "SpeedB2";
  // The animator is still on "DefinitionTestB" and its name does not change here, so comparing
  // names alone would not reveal that the definition has been replaced.
  AnimatorControllers::define(second);
  ASSERT_NE(a->controllerDefinition(), nullptr);
  EXPECT_EQ(a->controllerDefinition()->speedParameter, "SpeedB2");
}

// Records where in the frame its callbacks run.
std::vector<std::string>* g_calls = nullptr;
// Being a Behaviour gives it the frame's update and late update, and being an AnimatorListener
// gives it the animator's two callbacks. All four write through g_calls without a null check, so
// the list must be set before a frame runs.
class IKProbe : public Behaviour, public AnimatorListener {
  SKY_TYPE(IKProbe, Behaviour)
  void update() override { g_calls->push_back("update"); }
  void onAnimatorIK(int) override { g_calls->push_back("ik"); }
  void lateUpdate() override { g_calls->push_back("late"); }
  void onAnimatorUpdate() override { g_calls->push_back("anim"); }
};
void IKProbe::reflect(Reflector<IKProbe>&) {}
SKY_REGISTER(IKProbe)

TEST_F(AnimatorTest, TheIKPassRunsAfterUpdatesAndBeforeLateUpdates) {
  std::vector<std::string> calls;
  g_calls = &calls;
  GameObject* o = world.createObject("hero");
  auto* a = o->addComponent<Animator>();
  o->addComponent<IKProbe>();
  world.step(2);
  // Two frames of the same four calls. The IK pass comes after the animator's update, and late
  // updates come last, so they can read the finished figure.
  EXPECT_EQ(calls, (std::vector<std::string>{"update", "anim", "ik", "late", "update", "anim", "ik", "late"}));

  // A disabled animator neither updates nor runs the IK pass.
  calls.clear();
  a->setEnabled(false);
  world.step(1);
  // The probe itself is still enabled, so its own two callbacks go on; only those the animator
  // hands out stop.
  EXPECT_EQ(calls, (std::vector<std::string>{"update", "late"}));
  // The vector is local to this test, so the pointer must not outlast it.
  g_calls = nullptr;
}

// Hears the animator's updates and says who it is.
class UpdateProbe : public Behaviour, public AnimatorListener {
  SKY_TYPE(UpdateProbe, Behaviour)
  std::string label;
  void onAnimatorUpdate() override { g_calls->push_back(label); }
};
void UpdateProbe::reflect(Reflector<UpdateProbe>&) {}
SKY_REGISTER(UpdateProbe)
// Does not listen, and is as big as an UpdateProbe, so that the memory of one may come back as the other.
class QuietProbe : public Behaviour {
  SKY_TYPE(QuietProbe, Behaviour)
  std::string label;
  // Makes up for the AnimatorListener base that UpdateProbe has and this class lacks; without it
  // the sizes would differ.
  void* spare = nullptr;
};
void QuietProbe::reflect(Reflector<QuietProbe>&) {}
SKY_REGISTER(QuietProbe)

TEST_F(AnimatorTest, EveryListenerOnTheObjectHearsEachUpdateHoweverTheComponentsChange) {
  // If the sizes drifted apart, freed memory would be less likely to be reused and the cases that
  // depend on it would quietly test less. This stops the build instead.
  static_assert(sizeof(UpdateProbe) == sizeof(QuietProbe), "the probes are meant to share freed memory");
  using Change = std::function<void(GameObject&)>;
  struct Case {
    const char* what;
    // The frame between the two changes lets the first one's memory be freed before the second
    // makes a new component, which may then get the same address.
    Change first, then;              // one frame apart (a destroyed component is freed at its frame's end)
    std::vector<std::string> heard;  // in the updates after both
  };
  auto add = [](const char* label) { return [label](GameObject& o) { o.addComponent<UpdateProbe>()->label = label; }; };
  auto addQuiet = [](GameObject& o) { o.addComponent<QuietProbe>(); };
  // Finds a probe by its label, or gives null when none has it. The cases only ask for labels that
  // are on the object at that moment.
  auto listener = [](GameObject& o, const std::string& label) -> UpdateProbe* {
    for (UpdateProbe* p : o.getComponents<UpdateProbe>())
      if (p->label == label) return p;
    return nullptr;
  };
  auto drop = [&](const char* label) {
    // The helper is captured by reference, so the function returned here must not be used after
    // this test's body ends. The label is copied as a pointer to a string literal, which lives on.
    return [&listener, label](GameObject& o) { o.world().destroy(listener(o, label)); };
  };
  auto dropQuiet = [](GameObject& o) { o.world().destroy(o.getComponent<QuietProbe>()); };
  auto nothing = [](GameObject&) {};
  // The swaps of a quiet probe and a listener are the hard cases. When the quiet one goes and "c"
  // comes, the object has as many components as before, and "c" may sit at the old address, so
  // neither the count nor the addresses need differ. Only a fresh look at the components gives
  // {"a", "c"}.
  const std::vector<Case> cases = {
      {"nothing changes", nothing, nothing, {"a"}},
      {"a listener is added", add("b"), nothing, {"a", "b"}},
      {"the listener goes", drop("a"), nothing, {}},
      {"the quiet one goes, then a listener comes", dropQuiet, add("c"), {"a", "c"}},
      {"the listener goes, then a quiet one comes", drop("a"), addQuiet, {}},
      {"the listener is switched off", [&](GameObject& o) { listener(o, "a")->setEnabled(false); }, nothing, {}},
      {"a second listener comes and the first goes",
       [&](GameObject& o) {
         add("b")(o);
         drop("a")(o);
       },
       nothing,
       {"b"}},
      {"a second listener comes, then the first goes", add("b"), drop("a"), {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    std::vector<std::string> calls;
    g_calls = &calls;
    GameObject* o = w.createObject("figure");
    o->addComponent<Animator>();
    o->addComponent<QuietProbe>();
    add("a")(*o);
    // Two updates before any change, so that a list of listeners kept from frame to frame would
    // already be filled with "a" when the change comes.
    w.step(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a"}));
    c.first(*o);
    w.step(1);
    c.then(*o);
    // Drops what was heard in the frame between the changes; only the updates after both are
    // compared.
    calls.clear();
    w.step(1);
    // When "a" is destroyed as the second change, it must already be silent in this update,
    // although its memory is freed only at the frame's end.
    EXPECT_EQ(calls, c.heard);
    calls.clear();
    w.step(1);
    EXPECT_EQ(calls, c.heard) << "and in the update after";
    g_calls = nullptr;
  }
}

TEST_F(AnimatorTest, PlaybackSpeedScalesTheAnimationClock) {
  auto* a = world.createObject("x")->addComponent<Animator>();
  // Thirty frames of 1/30 s make one second of animation. At speed 0.25 the next second adds 0.25,
  // giving 1.25, and at speed 0 the clock stands still.
  world.step(30, 1.0f / 30);
  EXPECT_NEAR(a->animationTime(), 1.0, 1e-4);
  a->speed = 0.25f;
  world.step(30, 1.0f / 30);
  EXPECT_NEAR(a->animationTime(), 1.25, 1e-4);
  a->speed = 0;
  world.step(30, 1.0f / 30);
  EXPECT_NEAR(a->animationTime(), 1.25, 1e-4);
}

// A goal has two readings: the weight that was set, which stays, and the active weight, which
// drops to zero when nobody sets the goal again. The goal is set only once here. It still holds
// after one step of 0.02 s and has lapsed after four, 0.08 s in all; the exact moment between them
// is left open.
TEST_F(AnimatorTest, IKGoalsFallBackToTheAnimationWhenNotRefreshed) {
  auto* a = world.createObject("x")->addComponent<Animator>();
  a->setIKPositionWeight(AvatarIKGoal::RightHand, 1.5f);
  a->setIKPosition(AvatarIKGoal::RightHand, {1, 2, 3});
  EXPECT_FLOAT_EQ(a->getIKPositionWeight(AvatarIKGoal::RightHand), 1) << "weights are clamped to [0, 1]";
  EXPECT_FLOAT_EQ(a->activeIKPositionWeight(AvatarIKGoal::RightHand), 1);
  EXPECT_FLOAT_EQ(a->activeIKPositionWeight(AvatarIKGoal::LeftHand), 0);
  world.step(1, 0.02f);
  EXPECT_FLOAT_EQ(a->activeIKPositionWeight(AvatarIKGoal::RightHand), 1) << "held across one physics step";
  world.step(3, 0.02f);
  EXPECT_FLOAT_EQ(a->activeIKPositionWeight(AvatarIKGoal::RightHand), 0);
  EXPECT_FLOAT_EQ(a->getIKPositionWeight(AvatarIKGoal::RightHand), 1) << "the set value reads back";
}

TEST_F(AnimatorTest, ClipPlayerPlaysAndCrossFadesNamedClips) {
  GameObject* o = world.createObject("x");
  auto* p = o->addComponent<ClipPlayer>();
  EXPECT_FALSE(p->play("moonwalk"));
  EXPECT_TRUE(Log::contains("has no clip 'moonwalk'"));
  EXPECT_FALSE(p->isPlaying());

  ASSERT_TRUE(p->play("idle"));
  world.step(10, 0.1f);
  EXPECT_TRUE(p->isPlaying("idle")) << "idle loops";
  // The fade lasts 0.2 s, so its weight is 0 at the start, 0.1 / 0.2 = 0.5 after one step and 1
  // after two, when the old clip is let go.
  ASSERT_TRUE(p->crossFade("punchL", 0.2f));
  EXPECT_EQ(p->fadingClip(), "idle");
  EXPECT_FLOAT_EQ(p->fadeWeight(), 0);
  world.step(1, 0.1f);
  EXPECT_NEAR(p->fadeWeight(), 0.5f, 1e-4);
  world.step(1, 0.1f);
  EXPECT_TRUE(p->fadingClip().empty());
  EXPECT_FLOAT_EQ(p->fadeWeight(), 1);
  // The punch has already run for 0.2 s during the fade, and these steps bring it to 0.5 s, past
  // its 0.4 s length.
  world.step(3, 0.1f);
  EXPECT_FALSE(p->isPlaying()) << "a punch plays once (0.4 s) and stops";

  // A player limited to its own clip list refuses others.
  p->clips = {"walk"};
  EXPECT_FALSE(p->play("run"));
  EXPECT_TRUE(p->play("walk"));
}

TEST_F(AnimatorTest, ClipPlayerStartsItsClipAutomatically) {
  GameObject* o = world.createObject("x");
  auto* p = o->addComponent<ClipPlayer>();
  // play() is never called here: naming the clip is enough, and the first frame starts it.
  p->clip = "run";
  world.step(1);
  EXPECT_TRUE(p->isPlaying("run"));
}

}  // namespace
}  // namespace sky
