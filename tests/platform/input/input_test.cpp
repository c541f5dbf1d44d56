// Virtual buttons and axes: edges, sources, fixed-step presses, raw keys and the global bindings.
#include "platform/input.h"
#include "platform/scene.h"

#include <gtest/gtest.h>

namespace sky {

// Records what a physics-step reader sees of the "grab" button.
class FixedReader : public Behaviour {
  SKY_TYPE(FixedReader, Behaviour)
  std::vector<bool> seen;
  // One entry per fixed step, so the length of seen tells how many steps ran and each index which
  // step saw the press.
  void fixedUpdate() override { seen.push_back(Input::getButtonDownFixed("grab")); }
};
void FixedReader::reflect(Reflector<FixedReader>&) {}
SKY_REGISTER(FixedReader)

namespace {

using Src = Input::Source;

// Input is static, so state left by one test would reach the next. The bindings are restored as
// well, because one test below clears them.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::reset();
    Input::restoreDefaultBindings();
  }
  void TearDown() override { Input::reset(); }
  World world;
};

// Changes made between frames take effect at the next step, and each edge lasts one frame: down in
// the first, held without an edge in the second, up in the third, nothing in the fourth.
TEST_F(InputTest, ButtonEdgesFollowTheHold) {
  Input::setButton(Src::Script, "Jump", true);
  world.step();
  EXPECT_TRUE(Input::getButtonDown("Jump"));
  EXPECT_TRUE(Input::getButton("Jump"));
  EXPECT_FALSE(Input::getButtonUp("Jump"));
  world.step();
  EXPECT_FALSE(Input::getButtonDown("Jump"));
  EXPECT_TRUE(Input::getButton("Jump"));
  Input::setButton(Src::Script, "Jump", false);
  world.step();
  EXPECT_TRUE(Input::getButtonUp("Jump"));
  EXPECT_FALSE(Input::getButton("Jump"));
  world.step();
  EXPECT_FALSE(Input::getButtonUp("Jump"));
}

// Both changes arrive before a frame has run, so the final state alone would hide the tap. The
// frame must still report it as down and held, and the release moves to the frame after.
// pressButton gives the same two frames from a single call.
TEST_F(InputTest, APressReleasedBeforeTheFrameStillCountsOnce) {
  Input::setButton(Src::Touch, "A", true);
  Input::setButton(Src::Touch, "A", false);
  world.step();
  EXPECT_TRUE(Input::getButtonDown("A"));
  EXPECT_TRUE(Input::getButton("A"));
  world.step();
  EXPECT_TRUE(Input::getButtonUp("A"));
  EXPECT_FALSE(Input::getButton("A"));

  Input::pressButton(Src::Script, "Fire1");
  world.step();
  EXPECT_TRUE(Input::getButtonDown("Fire1"));
  world.step();
  EXPECT_TRUE(Input::getButtonUp("Fire1"));
}

TEST_F(InputTest, SourcesAreMerged) {
  Input::setButton(Src::Touch, "grab", true);
  Input::setButton(Src::Keyboard, "grab", true);
  world.step();
  // Each source keeps its own hold. The button counts as released only when the last source lets
  // go, so the up edge waits for the keyboard.
  Input::setButton(Src::Touch, "grab", false);
  world.step();
  EXPECT_TRUE(Input::getButton("grab")) << "still held by the keyboard";
  EXPECT_FALSE(Input::getButtonUp("grab"));
  Input::releaseAll(Src::Keyboard);
  world.step();
  EXPECT_TRUE(Input::getButtonUp("grab"));

  Input::setAxis(Src::Touch, "Horizontal", 0.3f);
  Input::setAxis(Src::Controller, "Horizontal", -0.8f);
  // Axes are read here without a step, unlike button edges. Of 0.3 and -0.8 the second is farther
  // from zero, and it keeps its sign.
  EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), -0.8f) << "largest magnitude wins";
  Input::setAxis(Src::Script, "Vertical", 4.0f);
  EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1.0f) << "clamped to [-1, 1]";
  // Clears the axis for every source: had either the touch or the controller value stayed, the
  // result would not be 0.
  Input::resetAxis("Horizontal");
  EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);
  // Names that were never set read as rest, not as an error.
  EXPECT_FLOAT_EQ(Input::getAxis("No Such Axis"), 0);
  EXPECT_FALSE(Input::getButton("No Such Button"));
}

TEST_F(InputTest, FixedStepReadersSeeAPressInTheFirstStepOnly) {
  world.createObject("Reader")->addComponent<FixedReader>();
  auto* r = world.findObjectOfType<FixedReader>();
  // Frames of 0.04 s run two fixed steps of 0.02 s each.
  Input::setButton(Src::Touch, "grab", true);
  world.runFrame(0.04f);
  ASSERT_EQ(r->seen.size(), 2u);
  EXPECT_TRUE(r->seen[0]);
  EXPECT_FALSE(r->seen[1]);
  // The button is still held, but a hold is not a new press, so steps 2 and 3 see nothing.
  world.runFrame(0.04f);
  EXPECT_FALSE(r->seen[2]);
  EXPECT_FALSE(r->seen[3]);

  // A press in a frame without a fixed step waits for the next step.
  Input::setButton(Src::Touch, "grab", false);
  // Lets the release pass through a frame before the list is cleared, so what follows belongs to
  // the new press alone.
  world.runFrame(0.04f);
  r->seen.clear();
  Input::pressButton(Src::Touch, "grab");
  // 0.005 s is shorter than a fixed step of 0.02 s, so no step runs and the press stays pending.
  world.runFrame(0.005f);
  EXPECT_TRUE(r->seen.empty());
  EXPECT_TRUE(Input::getButtonDownFixed("grab"));
  // The leftover 0.005 s and this 0.02 s make 0.025 s, enough for exactly one step. That step sees
  // the press and uses it up.
  world.runFrame(0.02f);
  ASSERT_EQ(r->seen.size(), 1u);
  EXPECT_TRUE(r->seen[0]);
  EXPECT_FALSE(Input::getButtonDownFixed("grab"));
}

TEST_F(InputTest, EscapeIsTheBackKey) {
  Input::setKey("Escape", true);
  world.step();
  EXPECT_TRUE(Input::getKeyDown("Escape"));
  EXPECT_TRUE(Input::getButton("Back"));
  Input::setKey("Escape", false);
  world.step();
  EXPECT_TRUE(Input::getKeyUp("Escape"));
  EXPECT_TRUE(Input::getButtonUp("Back"));

  Input::setKey("AC Back", true);  // Android's back key
  world.step();
  EXPECT_TRUE(Input::getButtonDown("Back"));
  Input::setKey("AC Back", false);

  // Clearing the bindings cuts the link from key to button: Escape goes down again, but "Back"
  // must stay up.
  Input::clearBindings();
  Input::setKey("Escape", true);
  world.step();
  EXPECT_FALSE(Input::getButton("Back"));
  Input::restoreDefaultBindings();
}

TEST_F(InputTest, RawKeysHaveEdgesAndATapBetweenFramesCounts) {
  Input::setKey("Space", true);
  world.step();
  EXPECT_TRUE(Input::getKey("Space"));
  EXPECT_TRUE(Input::getKeyDown("Space"));
  world.step();
  EXPECT_FALSE(Input::getKeyDown("Space"));
  EXPECT_TRUE(Input::getKey("Space"));
  // Letting go of all keys counts as a normal release, so the next frame still reports the up
  // edge.
  Input::releaseAllKeys();
  world.step();
  EXPECT_TRUE(Input::getKeyUp("Space"));

  // Down and up before the same frame: the key follows the rule for buttons, with its down edge in
  // this frame and its up edge in the next.
  Input::setKey("Q", true);
  Input::setKey("Q", false);
  world.step();
  EXPECT_TRUE(Input::getKeyDown("Q"));
  world.step();
  EXPECT_TRUE(Input::getKeyUp("Q"));
}

TEST_F(InputTest, KnownNamesIncludeTheGamesControls) {
  auto buttons = Input::knownButtons();
  for (const char* b : {"grab", "A", "Fire1", "Fire2", "Jump", "Back"})
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), b), buttons.end()) << b;
  auto axes = Input::knownAxes();
  for (const char* a : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse X1", "Mouse Y1", "Camera X",
                        "Camera Y"})
    EXPECT_NE(std::find(axes.begin(), axes.end(), a), axes.end()) << a;
}

}  // namespace
}  // namespace sky
