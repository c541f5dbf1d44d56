// The hero on foot in a small world with real physics: walking speed, running, jumping onto boxes,
// walls, falling and landing, kerbs and stairs.
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <vector>

namespace sky {
namespace {

// Some tests clear the world and call SetUp again to start each case afresh, so it has to rebuild
// the whole scene and point every member at the new objects.
class HeroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Input::reset();
    box("ground", {0, -0.5f, 0}, {200, 1, 200});
    hero = world.createObject("hero");
    hero->setTag("Player");
    ThirdPersonController::addBody(*hero);
    anim = hero->addComponent<Animator>();
    anim->controller = "Hero";
    ctl = hero->addComponent<ThirdPersonController>();
    world.step(5, 0.02f);
  }
  void TearDown() override { Input::reset(); }

  GameObject* box(const char* name, const Vec3& center, const Vec3& size) {
    GameObject* o = world.createObject(name);
    o->transform().setPosition(center);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }
  Vec3 pos() const { return hero->transform().position(); }
  // Runs at 50 frames a second (one physics step a frame) until `done` or `seconds` pass; the time taken.
  template <class F>
  float runUntil(float seconds, F done) {
    float t = 0;
    // The condition is tested before each frame, so one that already holds costs no time. A
    // condition that returns false throughout turns this into a plain wait, and tests also use it
    // to sample values once a frame.
    while (t < seconds && !done()) {
      world.runFrame(0.02f);
      t += 0.02f;
    }
    return t;
  }

  World world;
  GameObject* hero = nullptr;
  Animator* anim = nullptr;
  ThirdPersonController* ctl = nullptr;
};

TEST_F(HeroTest, WalksTenMetresInTheTimeHisWalkSpeedGives) {
  ASSERT_TRUE(ctl->isGrounded());
  EXPECT_NEAR(pos().y, 0, 0.05f) << "stands on the ground";
  // Half a stick forward (below the run threshold), through the virtual axis the touch stick feeds.
  Input::setAxis(Input::Source::Script, "Vertical", 0.5f);
  float t = runUntil(20, [&] { return pos().z >= 10; });
  // The 8 percent leaves room for getting up to speed. At 2 m/s, for example, ten metres take 5 s,
  // give or take 0.4 s.
  float expected = 10 / ctl->walkSpeed;
  EXPECT_NEAR(t, expected, expected * 0.08f);
  EXPECT_NEAR(pos().x, 0, 0.05f);
  EXPECT_FALSE(ctl->isRunning());
  EXPECT_NEAR(anim->getFloat("Forward"), 0.5f, 0.05f);
}

TEST_F(HeroTest, RunsPastTheThresholdOrWithTheRunButton) {
  struct Case {
    float stick;
    bool button;
    bool runs;
  };
  // The threshold must lie between 0.6 and 0.75. In the last row the stick is well below it, so
  // the running can come from the button alone.
  const Case cases[] = {{0.6f, false, false}, {0.75f, false, true}, {1.0f, false, true}, {0.4f, true, true}};
  for (const Case& c : cases) {
    Input::setAxis(Input::Source::Script, "Vertical", c.stick);
    Input::setButton(Input::Source::Script, "Run", c.button);
    // A full second lets the speed settle before it is read, as the hero carries on from the case
    // before.
    runUntil(1.0f, [] { return false; });
    EXPECT_EQ(ctl->isRunning(), c.runs) << c.stick;
    // The stick chooses between two speeds and does not scale them: 0.6 gives the full walking
    // speed and 0.75 the full running speed.
    EXPECT_NEAR(ctl->horizontalSpeed(), c.runs ? ctl->runSpeed : ctl->walkSpeed, 0.2f) << c.stick;
  }
}

TEST_F(HeroTest, WalksRelativeToTheCameraHeading) {
  GameObject* cam = world.createObject("camera");
  cam->transform().setRotation(math::euler(20, 90, 0));  // looking along +x, tilted down
  ctl->cameraTransform = cam;
  Input::setAxis(Input::Source::Script, "Vertical", 0.5f);
  runUntil(1.5f, [] { return false; });
  EXPECT_GT(pos().x, 2);
  // The camera's heading steers and its tilt does not: stick forward becomes +x, with no drift
  // along z.
  EXPECT_NEAR(pos().z, 0, 0.1f);
  // The hero turned to face where he walks.
  EXPECT_GT(math::dot(hero->transform().forward(), Vec3(1, 0, 0)), 0.99f);
}

TEST_F(HeroTest, JumpsOntoAOneMetreBoxButNotAThreeMetreOne) {
  struct Case {
    float height;
    bool onTop;
  };
  for (Case c : {Case{1.0f, true}, Case{3.0f, false}}) {
    // Clearing destroys the hero and the ground as well, so the pointers are stale until SetUp has
    // run again.
    world.clear();
    Input::reset();
    SetUp();
    box("crate", {0, c.height / 2, 5}, {3, c.height, 6});  // front face at z = 2
    // Moves him back for a run-up. He jumps once he reaches z = -0.5, which is 2.5 m in front of
    // the crate.
    hero->transform().setPosition({0, 0, -3});
    runUntil(0.2f, [] { return false; });
    ctl->setMoveInput({0, 0, 1}, true);
    runUntil(5, [&] { return pos().z >= -0.5f; });
    ctl->requestJump();
    // He keeps pushing forwards through the jump. The input is then released and he gets a second
    // to come to rest before his position is judged.
    runUntil(1.2f, [] { return false; });
    ctl->setMoveInput({0, 0, 0});
    runUntil(1.0f, [] { return false; });
    if (c.onTop) {
      EXPECT_NEAR(pos().y, c.height, 0.08f) << "standing on the " << c.height << " m box";
      EXPECT_GT(pos().z, 2);
    } else {
      EXPECT_LT(pos().y, 0.1f) << "back on the ground in front of the " << c.height << " m box";
      // The limit is 1.75. His body has a radius of about 0.3, so he stops a little before that if
      // the crate holds him.
      EXPECT_LT(pos().z, 2 - 0.25f);
    }
    EXPECT_TRUE(ctl->isGrounded());
  }
}

TEST_F(HeroTest, CannotPassThroughAWall) {
  box("wall", {0, 1.5f, 3}, {6, 3, 0.2f});
  ctl->setMoveInput({0, 0, 1}, true);
  float maxZ = 0;
  runUntil(4, [&] {
    // The furthest point over all frames is kept, so slipping through and being pushed back would
    // be noticed as well. The near face is at z = 2.9 and his centre must stay below 2.65.
    maxZ = std::max(maxZ, pos().z);
    return false;
  });
  EXPECT_LT(maxZ, 3 - 0.1f - 0.25f);
  // Jumping against it does not get him over or through either.
  for (int i = 0; i < 5; ++i) {
    // The forward input is still set, so he presses against the wall during each of the jumps.
    ctl->requestJump();
    runUntil(1, [&] {
      maxZ = std::max(maxZ, pos().z);
      return false;
    });
  }
  EXPECT_LT(maxZ, 3 - 0.1f - 0.25f);
}

TEST_F(HeroTest, FallsAndLandsWithIsGroundedFalseThenTrue) {
  hero->transform().setPosition({0, 4, 0});
  // One frame has to run before sampling, or the first value could still be the grounded flag from
  // before he was lifted.
  world.runFrame(0.02f);
  std::vector<bool> seen;
  runUntil(3, [&] {
    bool g = anim->getBool("IsGrounded");
    // Changes alone are recorded. One clean landing gives false, true, whereas a flicker on
    // touching down would give a longer list and fail.
    if (seen.empty() || seen.back() != g) seen.push_back(g);
    return false;
  });
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_NEAR(pos().y, 0, 0.05f);
  EXPECT_LT(anim->getFloat("Jump"), 0.01f);
}

TEST_F(HeroTest, WalksUpKerbsAndStairsButNotHigherSteps) {
  struct Case {
    float rise;
    int steps;
    bool climbs;
  };
  // One step of 0.35 is climbed and one of 0.6 is not, so the limit lies between them. Five steps
  // of 0.2 add up to a climb of 1 m.
  const Case cases[] = {{0.15f, 1, true}, {0.2f, 5, true}, {0.35f, 1, true}, {0.6f, 1, false}};
  for (const Case& c : cases) {
    world.clear();
    Input::reset();
    SetUp();
    for (int i = 0; i < c.steps; ++i) {
      // Every step is a block standing on the ground, and the blocks overlap. For i = 2 and a rise
      // of 0.2 the height is 0.6, and the front face is at 7.6 - 5 = 2.6.
      float h = c.rise * (i + 1);
      box("step", {0, h / 2, 2 + 0.3f * i + 5}, {4, h, 10});
    }
    ctl->setMoveInput({0, 0, 0.5f});
    // Stops a metre or more past the last edge, when he is well on top. At a step that is too high
    // this is not reached and the 8 seconds run out.
    runUntil(8, [&] { return pos().z > 2 + 0.3f * c.steps + 1; });
    float top = c.rise * c.steps;
    if (c.climbs) {
      EXPECT_NEAR(pos().y, top, 0.06f) << c.rise << " x " << c.steps;
    } else {
      EXPECT_LT(pos().y, 0.05f) << c.rise;
    }
  }
}

TEST_F(HeroTest, ADeadHeroStopsObeyingTheStick) {
  Input::setAxis(Input::Source::Script, "Vertical", 1);
  runUntil(1, [] { return false; });
  EXPECT_GT(ctl->horizontalSpeed(), 5);
  ctl->takeDamage(Damage(1000));
  // The stick is still held fully forward, so the loss of speed has to come from his death.
  runUntil(1, [] { return false; });
  EXPECT_LT(ctl->horizontalSpeed(), 0.1f);
  EXPECT_TRUE(anim->getBool("isDead"));
}

}  // namespace
}  // namespace sky
