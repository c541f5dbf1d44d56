// GamePlayManager's hero powers and swing controls: the button per hero and the labels, the 0.9 s power
// cycle with its projectile, a scene change cancelling the spawn, the air throw, and the swing switch.
#include "gameplay/GamePlayManager.h"
#include "hero/GrapplingHook.h"
#include "hero/HeroFollowCamera.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "state/GameConstants.h"
#include "support/app_state.h"

#include <gtest/gtest.h>

namespace sky::test {
namespace {

// Drives one GamePlayManager in a small hand-built world and checks what its power, swing, camera
// and body calls leave behind: animator bools, buttons, spawned copies and shared flags. Tests
// that depend on the hero set GameConstants::activeCharacter before the controller starts, because
// its start picks the power button and labels. buildAndStart() then makes the objects and steps
// one frame so that this start runs. The raw pointers in the fixture refer to objects owned by the
// world, so they are good only until it is cleared or changes scene, and build() fills them again.
// GameConstants and the template registry outlive the world and are reset after each test.
class PowersWorld : public ::testing::Test {
  ::sky::test::KeepAppState keepAppState_;  // puts back the game's frame-rate cap

 protected:
  void SetUp() override {
    Log::setEcho(false);
    GameConstants::resetToAppStart();
    // Each template makes one empty object named after itself plus "Copy", so TestBolt yields
    // TestBoltCopy, and the tests count projectiles by that name. The lambda takes t by value
    // because the loop variable is gone when a spawn calls it.
    for (const char* t : {"TestIceBall", "TestFireFall", "TestBolt"})
      Templates::registerTemplate(t, [t](World& world) { return world.createObject(std::string(t) + "Copy"); });
  }
  void TearDown() override {
    // The world goes first, so its objects are gone before the templates and shared state are
    // reset.
    w.clear();
    Templates::clearRegistry();
    GameConstants::resetToAppStart();
  }

  GameObject* make(const std::string& name, Transform* parent = nullptr) { return w.createObject(name, parent); }
  GameObject* button(const std::string& name) {
    GameObject* o = make(name);
    o->addComponent<Button>();
    // Starts hidden, so a button that is active after the start must have been shown by
    // loadPowerSystem.
    o->setActive(false);
    return o;
  }
  // Makes n hidden objects numbered from zero: labels("Power", 5) gives Power0 to Power4. A label
  // found active later was turned on by the controller.
  std::vector<Ref<GameObject>> labels(const std::string& stem, int n) {
    std::vector<Ref<GameObject>> v;
    for (int i = 0; i < n; ++i) {
      GameObject* o = make(stem + std::to_string(i));
      o->setActive(false);
      v.push_back(o);
    }
    return v;
  }
  // The scene: hero with animator, body, rope and sound; main camera with the follow camera; the
  // controller with its power buttons, labels and projectile templates. The controller's start runs
  // loadPowerSystem for the chosen hero.
  void build() {
    hero = make("Hero");
    anim = hero->addComponent<Animator>();
    anim->controller = "Hero";
    body = hero->addComponent<Rigidbody>();
    // There is no ground here, so with gravity the hero would fall and carry the spawn point, his
    // child, along with him.
    body->useGravity = false;
    hook = hero->addComponent<GrapplingHook>();
    sound = hero->addComponent<AudioSource>();
    sound->clip = "whoosh";
    hook->graplingSound = sound;
    pos = make("HaduKinPOS", &hero->transform());
    // Off the hero's origin, so a projectile placed at the hero himself would fail the position
    // check.
    pos->transform().setLocalPosition({0.3f, 1.4f, 0.5f});
    cam = make("MainCamera");
    follow = cam->addComponent<HeroFollowCamera>();
    follow->target = hero;
    GameObject* c = make("GameController");
    gpm = c->addComponent<GamePlayManager>();
    gpm->player = hero;
    gpm->mainCam = cam;
    gpm->airThrowBtn = button("AirThrowBtn");
    gpm->haduKinBtn = button("HaduKinBtn");
    gpm->fireFromAboveBtn = button("FireFromAboveBtn");
    gpm->electroKinBtn = button("ElectroKinBtn");
    gpm->haduKinPOS = pos;
    // These names must match the ones registered in SetUp. Each power has its own, so a mix-up
    // shows in the name of the copy.
    gpm->haduKinObj = TemplateRef{"TestIceBall"};
    gpm->fireFromAboveObj = TemplateRef{"TestFireFall"};
    gpm->electroKinObj = TemplateRef{"TestBolt"};
    gpm->heroNames = labels("Name", 4);
    gpm->heroImages = labels("Image", 4);
    gpm->powersInHero = labels("Power", 5);
  }
  void buildAndStart() {
    build();
    w.step(1);
  }
  // Leaves out objects that are still listed but already marked for destruction, so a removed
  // projectile stops counting at once.
  int copies(const std::string& name) const {
    int n = 0;
    for (GameObject* o : w.objects())
      if (o->name() == name && !o->destroyRequested()) ++n;
    return n;
  }
  // Returns the first object of that name, hidden ones included, or null if there is none.
  GameObject* find(const std::string& name) const {
    for (GameObject* o : w.objects())
      if (o->name() == name) return o;
    return nullptr;
  }
  // Turns a row of labels into its pattern of own active flags, in list order: only the second of
  // four shown gives {false, true, false, false}.
  static std::vector<bool> shown(const std::vector<Ref<GameObject>>& v) {
    std::vector<bool> out;
    for (auto& o : v) out.push_back(o->activeSelf());
    return out;
  }

  World w;
  GameObject *hero = nullptr, *pos = nullptr, *cam = nullptr;
  Animator* anim = nullptr;
  Rigidbody* body = nullptr;
  GrapplingHook* hook = nullptr;
  AudioSource* sound = nullptr;
  HeroFollowCamera* follow = nullptr;
  GamePlayManager* gpm = nullptr;
};

// One row of the hero table: the single button that must show, and the full pattern of each label
// list. The patterns need four, four and five entries, since vectors of different lengths never
// compare equal.
struct HeroCase {
  int hero;
  const char* button;
  std::vector<bool> names, images, powers;
};

TEST_F(PowersWorld, EachHeroGetsItsButtonAndLabels) {
  const std::vector<bool> n0 = {true, false, false, false};
  const HeroCase cases[] = {
      {1, "AirThrowBtn", n0, n0, {true, false, false, false, false}},
      {2, "HaduKinBtn", {false, true, false, false}, {false, true, false, false}, {false, true, false, false, false}},
      {3, "FireFromAboveBtn", {false, false, true, false}, {false, false, true, false},
       {false, false, true, false, false}},
      {4, "ElectroKinBtn", {false, false, false, true}, {false, false, false, true},
       {false, false, false, true, false}},
      // Hero 5 (and any other number): hero 1's button, name and portrait, the fifth power label.
      {5, "AirThrowBtn", n0, n0, {false, false, false, false, true}},
      {9, "AirThrowBtn", n0, n0, {false, false, false, false, true}},
  };
  for (const HeroCase& c : cases) {
    GameConstants::activeCharacter = c.hero;
    buildAndStart();
    // Looks at all four buttons, so an extra one left showing fails just as a missing one does.
    for (const char* b : {"AirThrowBtn", "HaduKinBtn", "FireFromAboveBtn", "ElectroKinBtn"})
      EXPECT_EQ(find(b)->activeSelf(), std::string(b) == c.button) << c.hero << " " << b;
    EXPECT_EQ(shown(gpm->heroNames), c.names) << c.hero;
    EXPECT_EQ(shown(gpm->heroImages), c.images) << c.hero;
    EXPECT_EQ(shown(gpm->powersInHero), c.powers) << c.hero;
    // Without this the next build would add a second set under the same names, and find() would
    // return the previous hero's buttons.
    w.clear();
  }
}

// Loading hero 4's power after hero 2's shows the new button and leaves the old one up, so a
// change of hero within one scene ends with both on screen.
TEST_F(PowersWorld, LoadPowerSystemNeverHidesAnEarlierButton) {
  GameConstants::activeCharacter = 2;
  buildAndStart();
  GameConstants::activeCharacter = 4;
  gpm->loadPowerSystem();
  EXPECT_TRUE(gpm->haduKinBtn->activeSelf());
  EXPECT_TRUE(gpm->electroKinBtn->activeSelf());
}

// A default step is a thirtieth of a second, so the checks bracket the 0.9 s mark: after 26 steps
// (0.87 s) the bool is still set and nothing has spawned, and two steps later (0.93 s) the bool,
// the button and the spawn must all have changed.
TEST_F(PowersWorld, FireFromAboveCycle) {
  GameConstants::activeCharacter = 3;
  buildAndStart();
  Button* b = gpm->fireFromAboveBtn->getComponent<Button>();
  ASSERT_TRUE(b->interactable);
  gpm->showHadukin2();
  EXPECT_FALSE(b->interactable);
  EXPECT_TRUE(anim->getBool("hadu2"));
  // A second press during the wind-up cannot be made: the button is greyed out.
  EXPECT_FALSE(b->click());
  w.step(26);  // 0.87 s
  EXPECT_TRUE(anim->getBool("hadu2"));
  EXPECT_EQ(copies("TestFireFallCopy"), 0);
  w.step(2);   // 0.93 s
  EXPECT_FALSE(anim->getBool("hadu2"));
  EXPECT_TRUE(b->interactable);
  ASSERT_EQ(copies("TestFireFallCopy"), 1);
  GameObject* copy = find("TestFireFallCopy");
  EXPECT_NEAR(math::distance(copy->transform().position(), pos->transform().position()), 0, 1e-4f);
  EXPECT_LT(math::angle(copy->transform().rotation(), pos->transform().rotation()), 1e-2f);
  // Removed 15 s after it was spawned.
  w.advance(14.8f);
  // The copy appeared at about 0.9 s and is due to go at about 15.9 s. The clock now reads about
  // 0.93 + 14.8 = 15.73 s, and the next 0.3 s takes it to 16.03 s.
  EXPECT_EQ(copies("TestFireFallCopy"), 1);
  w.advance(0.3f);
  EXPECT_EQ(copies("TestFireFallCopy"), 0);
}

// The three powers run in turn in one world. The 1 s wait outlasts the 0.9 s cycle, so one power
// is over before the next begins, yet stays far below the 15 s lifetime, so the copy is still
// there to count.
TEST_F(PowersWorld, EachProjectilePowerUsesItsOwnBoolTemplateAndButton) {
  buildAndStart();
  struct Case {
    int power;  // 1 showHadukin, 2 showHadukin2, 3 showHadukin3
    const char* animBool;
    const char* copy;
    GameObject* button;
  };
  const Case cases[] = {{1, "hadu", "TestIceBallCopy", gpm->haduKinBtn.get()},
                        {2, "hadu2", "TestFireFallCopy", gpm->fireFromAboveBtn.get()},
                        {3, "hadu3", "TestBoltCopy", gpm->electroKinBtn.get()}};
  for (const Case& c : cases) {
    if (c.power == 1) gpm->showHadukin();
    if (c.power == 2) gpm->showHadukin2();
    if (c.power == 3) gpm->showHadukin3();
    EXPECT_TRUE(anim->getBool(c.animBool)) << c.animBool;
    EXPECT_FALSE(c.button->getComponent<Button>()->interactable) << c.animBool;
    w.advance(1.0f);
    EXPECT_FALSE(anim->getBool(c.animBool)) << c.animBool;
    EXPECT_TRUE(c.button->getComponent<Button>()->interactable) << c.animBool;
    EXPECT_EQ(copies(c.copy), 1) << c.animBool;
  }
}

// False leaves the animator alone; true sets the bool and leaves the reset pending. The pending
// call is looked up by name, so this string has to follow any renaming of the method.
TEST_F(PowersWorld, HadukinFiresOnlyOnTrue) {
  buildAndStart();
  gpm->hadukin(false);
  EXPECT_FALSE(anim->getBool("hadu"));
  gpm->hadukin(true);
  EXPECT_TRUE(anim->getBool("hadu"));
  EXPECT_TRUE(gpm->isInvoking("ResetHadukin"));
}

TEST_F(PowersWorld, LeavingTheSceneDuringTheWindUpCancelsTheSpawn) {
  // Building inside the loader makes the objects part of this scene, so they go when it is
  // replaced. The hero number is set first because the controller reads it at its start.
  SceneManager::registerScene("PowersTest", [this](World&) {
    GameConstants::activeCharacter = 2;
    build();
  });
  SceneManager::registerScene("Elsewhere", [](World& world) { world.createObject("Elsewhere"); });
  ASSERT_TRUE(w.loadSceneNow("PowersTest"));
  gpm->showHadukin();
  // About 0.33 s, well inside the 0.9 s wind-up, so the spawn is still pending when the scene is
  // left.
  w.step(10);
  SceneManager::load("Elsewhere");
  w.step(1);
  ASSERT_EQ(w.sceneName(), "Elsewhere");
  // Runs past the moment the spawn was due, so a timer that outlived its scene would show up as a
  // copy.
  w.advance(2);
  EXPECT_EQ(copies("TestIceBallCopy"), 0);
  // The PowersTest loader captures this fixture and must not stay registered once the test object
  // is gone.
  SceneManager::clearRegistry();
}

TEST_F(PowersWorld, AirThrowSetsTheThrowBool) {
  buildAndStart();
  gpm->toggleAirThrow(true);
  EXPECT_TRUE(anim->getBool("throw"));
  gpm->toggleAirThrow(false);
  EXPECT_FALSE(anim->getBool("throw"));
}

// The flag, the animation, the sound, the follow script and the camera's parent change together,
// and switching off has to undo each of them. A camera left as the hero's child would go on moving
// with him.
TEST_F(PowersWorld, SwingOnHandsTheCameraToTheHeroAndOffGivesItBack) {
  buildAndStart();
  gpm->toggleSwing(true);
  EXPECT_TRUE(GameConstants::isSwinging);
  EXPECT_TRUE(anim->getBool("swing"));
  EXPECT_TRUE(sound->isPlaying());
  EXPECT_FALSE(follow->enabled());
  EXPECT_EQ(cam->transform().parent(), &hero->transform());
  gpm->toggleSwing(false);
  EXPECT_FALSE(GameConstants::isSwinging);
  EXPECT_FALSE(anim->getBool("swing"));
  EXPECT_FALSE(sound->isPlaying());
  EXPECT_TRUE(follow->enabled());
  EXPECT_EQ(cam->transform().parent(), nullptr);
}

// The camera is put into its swing state by hand, without toggleSwing(true), so giving it back
// cannot depend on a swing having been started.
TEST_F(PowersWorld, SwingOffWhileNotSwingingStillGivesTheCameraBack) {
  buildAndStart();
  follow->setEnabled(false);
  cam->transform().setParent(&hero->transform());
  gpm->toggleSwing(false);
  EXPECT_TRUE(follow->enabled());
  EXPECT_EQ(cam->transform().parent(), nullptr);
}

TEST_F(PowersWorld, ResetGraplingSetsTheSharedFlag) {
  buildAndStart();
  gpm->toggleResetGrapling(true);
  EXPECT_TRUE(GameConstants::resetGrapling);
  gpm->toggleResetGrapling(false);
  EXPECT_FALSE(GameConstants::resetGrapling);
}

// One call writes the damping to both the current and the lerp state, and 0 is taken as a real
// value, not as "unset". camDistance() takes no argument and sets the distance to 2.5.
TEST_F(PowersWorld, CameraSettingsFromTheController) {
  buildAndStart();
  gpm->setSmoothDamp(0);
  EXPECT_FLOAT_EQ(follow->currentState.smoothDamp, 0);
  EXPECT_FLOAT_EQ(follow->lerpState.smoothDamp, 0);
  gpm->setSmoothDamp(7);
  EXPECT_FLOAT_EQ(follow->currentState.smoothDamp, 7);
  gpm->camDistance();
  EXPECT_FLOAT_EQ(follow->myDistance, 2.5f);
}

// The checks at 0.95 s and 1.05 s bracket the one-second mark at which the body goes from
// Interpolate to Extrapolate.
TEST_F(PowersWorld, RigidBodyInterpolationForOneSecond) {
  buildAndStart();
  gpm->resetRigidBody();
  EXPECT_EQ(body->interpolation, RigidbodyInterpolation::Interpolate);
  w.advance(0.95f);
  EXPECT_EQ(body->interpolation, RigidbodyInterpolation::Interpolate);
  w.advance(0.1f);
  EXPECT_EQ(body->interpolation, RigidbodyInterpolation::Extrapolate);
}

}  // namespace
}  // namespace sky::test
