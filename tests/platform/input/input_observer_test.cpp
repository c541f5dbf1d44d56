// The input observer of recordings: what devices, scripts and the bot report between frames is seen in
// order; what a frame derives itself is not; replaying what was seen gives the same input.
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace sky {

// Sets an axis from game code inside the frame, as the camera's reset does.
class AxisInFrame : public Behaviour {
  SKY_TYPE(AxisInFrame, Behaviour)
  void update() override { Input::setAxis(Input::Source::Script, "Camera X", 0.5f); }
};
void AxisInFrame::reflect(Reflector<AxisInFrame>&) {}
SKY_REGISTER(AxisInFrame)

namespace {

using K = Input::Event::Kind;

// The observer is installed after the reset and the default bindings, so the recorded list holds
// only what the test itself does. Its lambda points at this fixture while Input is static, so
// TearDown must remove it before the fixture is destroyed; doing so ahead of the reset also keeps
// the reset from being recorded.
class InputObserver : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::reset();
    Input::restoreDefaultBindings();
    Input::setObserver([this](const Input::Event& e) { seen.push_back(e); });
  }
  void TearDown() override {
    Input::setObserver({});
    Input::reset();
  }
  World world;
  std::vector<Input::Event> seen;
};

TEST_F(InputObserver, SeesWhatComesFromOutsideTheFramesInOrder) {
  world.createObject("Game")->addComponent<AxisInFrame>();
  Input::setKey("Escape", true);
  Input::setAxis(Input::Source::Script, "Horizontal", 0.25f);
  // A press is reported as one event of its own kind, not as a button going down and up.
  Input::pressButton(Input::Source::Script, "grab");
  UI::pointerDown(0, Vec2(10, 20));
  world.step();  // the binding holds "Back", the behaviour sets "Camera X": the frame's own doing
  UI::pointerUp(0, Vec2(10, 20));
  Input::setKey("Escape", false);
  world.step();
  // Six calls from outside the frames, six events. The count is asserted because the checks below
  // index up to seen[5].
  ASSERT_EQ(seen.size(), 6u);
  const K kinds[] = {K::Key, K::Axis, K::Press, K::PointerDown, K::PointerUp, K::Key};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(seen[i].kind, kinds[i]) << i;
  EXPECT_EQ(seen[0].name, "Escape");
  // For a key, x carries the state: 1 when it goes down and 0, in the last event, when it is
  // released.
  EXPECT_EQ(seen[0].x, 1);
  EXPECT_EQ(seen[1].name, "Horizontal");
  EXPECT_FLOAT_EQ(seen[1].x, 0.25f);
  EXPECT_EQ(seen[2].name, "grab");
  EXPECT_EQ(seen[3].x, 10);
  EXPECT_EQ(seen[3].y, 20);
  EXPECT_EQ(seen[5].x, 0);
  for (auto& e : seen) EXPECT_NE(e.name, "Camera X");
}

TEST_F(InputObserver, ReplayingTheEventsGivesTheSameInput) {
  Input::setKey("Escape", true);
  Input::setAxis(Input::Source::Script, "Vertical", -0.5f);
  Input::pressButton(Input::Source::Script, "Jump");
  // Copied before the step, so the replay below gets only what was reported ahead of that frame.
  std::vector<Input::Event> events = seen;
  world.step();
  const bool back = Input::getButton("Back"), jump = Input::getButtonDown("Jump");
  const float vertical = Input::getAxis("Vertical");
  // Without this check the comparison at the end could pass with both runs seeing no input at all.
  EXPECT_TRUE(back && jump);

  // With the observer gone and the input reset, the second world can get its state only from the
  // replayed events.
  Input::setObserver({});
  Input::reset();
  World again;
  for (auto& e : events) Input::replay(e);
  again.step();
  EXPECT_EQ(Input::getButton("Back"), back);
  EXPECT_EQ(Input::getButtonDown("Jump"), jump);
  EXPECT_EQ(Input::getAxis("Vertical"), vertical);
}

// The cases run in order on shared input state: the release needs the key set by the case before
// it. What is checked is whether the counter moved at all, not by how much, as one act may add
// more than one. A stick at -0.5 counts and one at 0.1 does not, so small drift around the rest
// position is not taken for a player's touch.
TEST_F(InputObserver, CountsWhatTouchesAControlFromOutsideTheFrames) {
  // Needed by the last case, where this behaviour sets "Camera X" inside the frame and the counter
  // must stay as it was.
  world.createObject("Game")->addComponent<AxisInFrame>();
  struct Case {
    const char* what;
    std::function<void()> act;
    bool counts;
  };
  const std::vector<Case> cases = {
      {"a key", [] { Input::setKey("T", true); }, true},
      {"its release", [] { Input::setKey("T", false); }, true},
      {"a button", [] { Input::setButton(Input::Source::Script, "Jump", true); }, true},
      {"a press", [] { Input::pressButton(Input::Source::Script, "grab"); }, true},
      {"a stick pushed", [] { Input::setAxis(Input::Source::Script, "Vertical", -0.5f); }, true},
      {"a stick barely off its rest", [] { Input::setAxis(Input::Source::Script, "Vertical", 0.1f); }, false},
      {"a controller stick", [] { Input::setRawAxis("Pad leftx", 0.9f); }, true},
      {"a pointer", [] { UI::pointerDown(0, Vec2(10, 20)); }, true},
      {"the screen size", [] { UI::setScreenSize(800, 600); }, false},
      {"a lost focus letting go", [] { Input::releaseAllKeys(); }, false},
      {"a frame setting an axis itself", [this] { world.step(); }, false},
  };
  for (const Case& c : cases) {
    const uint64_t before = Input::outsideInputCount();
    c.act();
    EXPECT_EQ(Input::outsideInputCount() != before, c.counts) << c.what;
  }
  // Lifts the pointer that one case left down, as TearDown makes no call to UI.
  UI::pointerUp(0, Vec2(10, 20));
}

}  // namespace
}  // namespace sky
