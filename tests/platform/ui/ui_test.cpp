// On-screen widgets: layout, hit testing, buttons, sliders, joysticks, hold buttons and their keys.
#include "platform/input.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sky {

// Counts the operations the widgets call.
class UiProbe : public Behaviour {
  SKY_TYPE(UiProbe, Behaviour)
  int clicks = 0;
  // Lies outside the slider's range of 1 to 5, so a binding that never ran cannot pass for a real
  // value.
  float lastValue = -1;
  // Counted apart, so a test can tell a missing release from a missing press, and either one from
  // a repeat.
  int powerOn = 0, powerOff = 0;
  void Clicked() { ++clicks; }
  void Changed(float v) { lastValue = v; }
  void Power(bool on) { on ? ++powerOn : ++powerOff; }
};
// A UIAction finds its operation by these names, so they must match the strings the tests put into
// their actions.
void UiProbe::reflect(Reflector<UiProbe>& r) {
  r.bind("Clicked", &UiProbe::Clicked);
  r.bind("Changed", &UiProbe::Changed);
  r.bind("Power", &UiProbe::Power);
}
SKY_REGISTER(UiProbe)

namespace {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Input and UI keep their state outside the fixture. Keys or pointers left down by one test
    // would act in the next, so both are cleared before and after.
    Input::reset();
    UI::cancelPointers();
    // At this size one reference pixel is one window pixel and the centre is (640, 360), the point
    // that at() counts from.
    UI::setScreenSize(1280, 720);
    Log::setEcho(false);
    canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>();
    probeObj = world.createObject("Probe");
    probe = probeObj->addComponent<UiProbe>();
  }
  void TearDown() override {
    UI::cancelPointers();
    Input::reset();
  }

  // A widget of `size` reference pixels centred at `pos` from the canvas centre.
  GameObject* widget(const char* name, Vec2 pos, Vec2 size, GameObject* parent = nullptr) {
    // Without a parent the widget goes straight under the canvas. Later siblings are drawn on top,
    // so the order of these calls decides what covers what.
    GameObject* o = world.createObject(name, &(parent ? parent : canvas)->transform());
    o->addComponent<UIRect>()->anchorAt({0.5f, 0.5f}, pos, size);
    return o;
  }
  Button* button(const char* name, Vec2 pos) {
    GameObject* o = widget(name, pos, {200, 80});
    o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    // The empty argument suits Clicked, which takes none. Tests that need another operation add or
    // replace actions.
    b->onClick.push_back(UIAction{Ref<GameObject>(probeObj), "Clicked", {}});
    return b;
  }
  // Window pixels (top-left origin) of a point given from the screen centre, y up.
  static Vec2 at(Vec2 fromCentre) { return {640 + fromCentre.x, 360 - fromCentre.y}; }

  World world;
  GameObject* canvas = nullptr;
  GameObject* probeObj = nullptr;
  UiProbe* probe = nullptr;
};

// The first three conditions must all hold before a touch counts. They are separate fields so that
// each can be switched off alone.
struct ButtonCase {
  const char* name;
  bool interactable;
  bool objectActive;
  bool componentEnabled;
  int expectedClicks;
};

class ButtonTouch : public UiTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTouch, TapRunsTheBoundOperationOnlyOnALiveButton) {
  const ButtonCase& c = GetParam();
  Button* b = button("B", {0, 0});
  b->interactable = c.interactable;
  b->setEnabled(c.componentEnabled);
  b->gameObject().setActive(c.objectActive);
  // at({10, 5}) is window point (650, 355), well inside the 200 by 80 button. Down and up both
  // come before the step, so a tap shorter than a frame must still register.
  UI::pointerDown(1, at({10, 5}));
  UI::pointerUp(1, at({10, 5}));
  world.step();
  EXPECT_EQ(probe->clicks, c.expectedClicks);
  // Called after the count is checked, because a successful click() runs the binding too.
  EXPECT_EQ(b->click(), c.expectedClicks == 1);  // the runner's path agrees
}

// Only the first row has everything on and each other row turns off one flag, so the failing
// test's name points at the condition that broke.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonTouch,
                         ::testing::Values(ButtonCase{"live", true, true, true, 1},
                                           ButtonCase{"greyed", false, true, true, 0},
                                           ButtonCase{"inactive", true, false, true, 0},
                                           ButtonCase{"disabled", true, true, false, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(UiTest, ButtonUnderAnInactiveParentTakesNoTouch) {
  GameObject* panel = widget("Panel", {0, 0}, {600, 400});
  Button* b = button("B", {0, 0});
  // Parent and button share the same centre, so the button stays in place and only the parent's
  // state can change the outcome.
  b->transform().setParent(&panel->transform());
  panel->setActive(false);
  UI::tap(b->gameObject());
  world.step();
  EXPECT_EQ(probe->clicks, 0);
  // Only the parent is switched back on; the button's own flag was never touched.
  panel->setActive(true);
  UI::tap(b->gameObject());
  world.step();
  EXPECT_EQ(probe->clicks, 1);
}

TEST_F(UiTest, TopmostWidgetTakesTheTouch) {
  button("B", {0, 0});
  GameObject* cover = widget("Cover", {0, 0}, {400, 300});  // later sibling: drawn over the button
  auto* panel = cover->addComponent<Panel>();
  UI::pointerDown(1, at({0, 0}));
  UI::pointerUp(1, at({0, 0}));
  world.step();
  EXPECT_EQ(probe->clicks, 0) << "a panel on top blocks the button";

  // The cover stays where it is and is still on top; only its claim to touches is gone.
  panel->raycastTarget = false;
  UI::pointerDown(1, at({0, 0}));
  UI::pointerUp(1, at({0, 0}));
  world.step();
  EXPECT_EQ(probe->clicks, 1) << "a panel that catches no touches lets it through";
}

TEST_F(UiTest, ARoundedPanelsCornersAreNotPartOfIt) {
  // What lies under the panels: a plain button over the whole middle of the screen.
  Button* under = button("Under", {0, 0});
  // Reaches 400 by 250 from the screen centre, so a tap that misses the shape above still lands
  // here.
  under->gameObject().getComponent<UIRect>()->size = {800, 500};
  // Drops the Clicked action that button() added. This button reports through Power, so the two
  // counters tell which widget was hit.
  under->onClick.clear();
  under->onClick.push_back(UIAction{Ref<GameObject>(probeObj), "Power", true});
  struct Case {
    const char* name;
    Vec2 size;
    float radius;
    Vec2 tap;  // from the panel's centre
    bool onIt;
  };
  // A 200 square with radius 100 is a disc: (68, -68) lies about 96 from the centre and is on it,
  // (92, 92) about 130 away and is not. On the 200 by 80 button with radius 20, the corner's
  // circle is centred at (80, 20); (98, 38) is about 25 from that and falls outside. With radius 0
  // the same point belongs to the panel.
  const Case cases[] = {
      {"a disc: its middle", {200, 200}, 100, {0, 0}, true},
      {"a disc: just inside its rim", {200, 200}, 100, {0, 97}, true},
      {"a disc: inside its rim on the diagonal", {200, 200}, 100, {68, -68}, true},
      {"a disc: its square's corner", {200, 200}, 100, {92, 92}, false},
      {"a disc: a corner below", {200, 200}, 100, {-90, -85}, false},
      {"a larger radius than the disc's", {200, 200}, 400, {92, 92}, false},
      {"a rounded button: its side", {200, 80}, 20, {98, 0}, true},
      {"a rounded button: its corner", {200, 80}, 20, {98, 38}, false},
      {"a square panel: its corner", {200, 80}, 0, {98, 38}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Placed off the screen's centre, so a corner test that forgets the panel's own position would
    // give wrong answers.
    GameObject* o = widget("Round", {100, 50}, c.size);
    o->addComponent<Panel>()->cornerRadius = c.radius;
    o->addComponent<Button>()->onClick.push_back(UIAction{Ref<GameObject>(probeObj), "Clicked", {}});
    // Both counters start over for each row, since the checks below compare with exactly 0 or 1.
    probe->clicks = 0;
    probe->powerOn = 0;
    const Vec2 p = at(Vec2(100, 50) + c.tap);
    UI::pointerDown(1, p);
    UI::pointerUp(1, p);
    world.step();
    EXPECT_EQ(probe->clicks, c.onIt ? 1 : 0);
    EXPECT_EQ(probe->powerOn, c.onIt ? 0 : 1) << "off the shape, the touch goes to what is under it";
    world.destroy(o);
    // Runs a frame after the destroy, before the next row builds its panel in the same place.
    world.step();
  }
}

TEST_F(UiTest, HigherSortingCanvasIsHitFirst) {
  button("B", {0, 0});
  GameObject* top = world.createObject("Overlay");
  // The two canvases are separate roots, so sibling order cannot decide between their widgets; the
  // sorting order has to.
  top->addComponent<Canvas>()->sortingOrder = 5;
  widget("Blocker", {0, 0}, {300, 300}, top)->addComponent<Panel>();
  EXPECT_EQ(UI::hitTest(world, {640, 360})->name(), "Blocker");
  // No step follows, so the hit test must use the new order straight away.
  top->getComponent<Canvas>()->sortingOrder = -5;
  EXPECT_EQ(UI::hitTest(world, {640, 360})->name(), "B");
}

TEST_F(UiTest, TouchOnALabelClicksItsButton) {
  Button* b = button("B", {0, 0});
  // As large as the button and its child, so the label is what the touch meets first.
  GameObject* label = widget("Label", {0, 0}, {200, 80}, &b->gameObject());
  label->addComponent<Text>()->text = "Play";
  // Makes the label catch the touch itself. The click then has to pass from the label to the
  // button above it in the tree.
  label->getComponent<Text>()->raycastTarget = true;
  UI::pointerDown(1, at({0, 0}));
  UI::pointerUp(1, at({0, 0}));
  world.step();
  EXPECT_EQ(probe->clicks, 1);
}

TEST_F(UiTest, DraggingOffAButtonCancelsTheClickButStillReleases) {
  Button* b = button("B", {0, 0});
  b->onPress.push_back(UIAction{Ref<GameObject>(probeObj), "Power", true});
  b->onRelease.push_back(UIAction{Ref<GameObject>(probeObj), "Power", false});
  UI::pointerDown(1, at({0, 0}));
  world.step();
  EXPECT_TRUE(b->pressed());
  EXPECT_EQ(probe->powerOn, 1);
  // The button reaches only 100 to each side, so 400 is clearly off it when the finger lifts.
  UI::pointerMove(1, at({400, 0}));
  UI::pointerUp(1, at({400, 0}));
  world.step();
  EXPECT_FALSE(b->pressed());
  // The release must run even away from the button; otherwise whatever onPress switched on would
  // stay on.
  EXPECT_EQ(probe->powerOff, 1);
  EXPECT_EQ(probe->clicks, 0);
}

// The anchor is a fraction of the parent and the position is in reference pixels, while the
// expected rectangle is in window pixels with y upwards from the bottom. The widget's own size is
// always 100 by 50.
struct LayoutCase {
  Vec2 screen;
  Vec2 anchor;
  Vec2 pos;
  Vec2 pivot;
  Rect expected;
};

class Layout : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, AnchoredRectanglesScaleWithTheWindow) {
  const LayoutCase& c = GetParam();
  // Replaces the size set in SetUp, which the next test's SetUp restores.
  UI::setScreenSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
  GameObject* o = world.createObject("W", &canvas->transform());
  o->addComponent<UIRect>()->anchorAt(c.anchor, c.pos, {100, 50}, c.pivot);
  Rect r = UI::rectOf(*o);
  EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-3);
  EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-3);
  EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-3);
  EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-3);
}

// In the corner case the top right point is (1280 - 20, 720 - 20) = (1260, 700), and the size is
// taken off to the left and below. In the wide case the scale is sqrt(2 * 1) = 1.4142, so the left
// edge is 10 * 1.4142 = 14.1421 and the right edge 110 * 1.4142 = 155.5635.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    ::testing::Values(
        // Reference size: pixels are reference pixels.
        LayoutCase{{1280, 720}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0.5f}, {{590, 335}, {690, 385}}},
        // Twice the size: everything doubles, the centre stays the centre.
        LayoutCase{{2560, 1440}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0.5f}, {{1180, 670}, {1380, 770}}},
        // Top-right corner with a margin of 20: stays in the corner.
        LayoutCase{{1280, 720}, {1, 1}, {-20, -20}, {1, 1}, {{1160, 650}, {1260, 700}}},
        LayoutCase{{2560, 1440}, {1, 1}, {-20, -20}, {1, 1}, {{2320, 1300}, {2520, 1400}}},
        // Bottom-left on a wider screen (scale blends width 2 and height 1: sqrt(2)).
        LayoutCase{{2560, 720}, {0, 0}, {10, 10}, {0, 0},
                   {{14.1421f, 14.1421f}, {155.5635f, 84.8528f}}}));

TEST_F(UiTest, StretchFillsTheParentWithMargins) {
  GameObject* o = world.createObject("Bar", &canvas->transform());
  // The margins are left, bottom, right and top: the right edge is 1280 - 30 = 1250 and the upper
  // edge 720 - 40 = 680.
  o->addComponent<UIRect>()->stretch(10, 20, 30, 40);
  Rect r = UI::rectOf(*o);
  EXPECT_NEAR(r.min.x, 10, 1e-3);
  EXPECT_NEAR(r.min.y, 20, 1e-3);
  EXPECT_NEAR(r.max.x, 1250, 1e-3);
  EXPECT_NEAR(r.max.y, 680, 1e-3);
  // A child without a UIRect fills its parent.
  GameObject* child = world.createObject("Fill", &o->transform());
  Rect c = UI::rectOf(*child);
  EXPECT_NEAR(c.min.x, 10, 1e-3);
  EXPECT_NEAR(c.max.y, 680, 1e-3);
}

TEST_F(UiTest, DraggingAJoystickGivesAxisValues) {
  GameObject* o = widget("Stick", {-400, -200}, {240, 240});
  auto* j = o->addComponent<Joystick>();
  // Set here so the expected values can be worked out: a push of 40 pixels is 40 / 80 = 0.5.
  j->radius = 80;
  Vec2 centre = at({-400, -200});
  UI::pointerDown(3, centre);
  world.step();
  // Touching the exact centre starts the drag but must not move the axis.
  EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);

  UI::pointerMove(3, centre + Vec2(40, 0));  // half the radius to the right
  world.step();
  EXPECT_NEAR(Input::getAxis("Horizontal"), 0.5f, 1e-4);
  EXPECT_NEAR(Input::getAxis("Vertical"), 0, 1e-4);

  UI::pointerMove(3, centre + Vec2(0, -400));  // far up (window y grows downward): clamped to 1
  world.step();
  EXPECT_NEAR(Input::getAxis("Vertical"), 1, 1e-4);
  EXPECT_NEAR(Input::getAxis("Horizontal"), 0, 1e-4);
  // The stick's own value follows the same upward y as the axis it drives.
  EXPECT_NEAR(j->value().y, 1, 1e-4);

  // The offset is about 84.9 long, more than the radius, so it is scaled to length 1 and each part
  // becomes 0.7071. Limiting each axis by itself would leave 60 / 80 = 0.75.
  UI::pointerMove(3, centre + Vec2(-60, 60));  // down-left, beyond the radius: on the unit circle
  world.step();
  EXPECT_NEAR(Input::getAxis("Horizontal"), -0.7071f, 1e-3);
  EXPECT_NEAR(Input::getAxis("Vertical"), -0.7071f, 1e-3);

  UI::pointerUp(3, centre + Vec2(-60, 60));
  world.step();
  EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 0);
}

TEST_F(UiTest, HidingAJoystickWhileDraggedLetsGoOfItsAxes) {
  GameObject* o = widget("Crawl", {300, -200}, {240, 240});
  auto* j = o->addComponent<Joystick>();
  // Names other than the defaults, so the stick must write to the axes it is given.
  j->horizontalAxis = "Mouse X1";
  j->verticalAxis = "Mouse Y1";
  Vec2 centre = at({300, -200});
  UI::pointerDown(2, centre);
  UI::pointerMove(2, centre + Vec2(0, -70));
  world.step();
  EXPECT_NEAR(Input::getAxis("Mouse Y1"), 1, 1e-4);
  // The finger is never lifted. Hiding the stick has to end the drag by itself, or the axis would
  // stay at full push with no control left to stop it.
  o->setActive(false);
  world.step();
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y1"), 0);
  EXPECT_FALSE(j->dragging());
}

TEST_F(UiTest, SliderDragSetsItsValueAndRunsItsBinding) {
  GameObject* o = widget("Sensitivity", {0, 0}, {400, 40});
  auto* s = o->addComponent<Slider>();
  s->minValue = 1;
  s->maxValue = 5;
  s->value = 1;
  s->onValueChanged.push_back(UIAction{Ref<GameObject>(probeObj), "Changed", {}});
  // The middle of a 400 wide slider is half of its range: 1 + 0.5 * (5 - 1) = 3.
  UI::pointerDown(1, at({0, 0}));  // the middle
  world.step();
  EXPECT_NEAR(s->value, 3, 1e-4);
  EXPECT_NEAR(probe->lastValue, 3, 1e-4);
  // The pointer leaves the slider but the drag still belongs to it, and the value stops at the end
  // of the range.
  UI::pointerMove(1, at({1000, 0}));  // past the end: the maximum
  UI::pointerUp(1, at({1000, 0}));
  world.step();
  EXPECT_NEAR(s->value, 5, 1e-4);
  EXPECT_NEAR(probe->lastValue, 5, 1e-4);

  s->wholeNumbers = true;
  // With whole numbers on, setValue rounds 2.4 to 2.
  s->setValue(2.4f);
  EXPECT_FLOAT_EQ(s->value, 2);
  s->interactable = false;
  // The far left end would give the minimum 1 on a live slider, so an unchanged 2 shows that the
  // touch was ignored.
  UI::pointerDown(1, at({-200, 0}));
  UI::pointerUp(1, at({-200, 0}));
  world.step();
  EXPECT_FLOAT_EQ(s->value, 2) << "a greyed slider does not move";
}

TEST_F(UiTest, HoldButtonHoldsItsVirtualButtonWhileTouched) {
  GameObject* o = widget("Grab", {500, -250}, {120, 120});
  o->addComponent<Image>();
  o->addComponent<HoldButton>()->button = "grab";
  UI::pointerDown(4, at({500, -250}));
  world.step();
  EXPECT_TRUE(Input::getButtonDown("grab"));
  EXPECT_TRUE(Input::getButton("grab"));
  // A second frame with the finger still down: the "down" edge lasts one frame while the held
  // state goes on.
  world.step();
  EXPECT_FALSE(Input::getButtonDown("grab"));
  EXPECT_TRUE(Input::getButton("grab"));
  UI::pointerUp(4, at({500, -250}));
  world.step();
  EXPECT_TRUE(Input::getButtonUp("grab"));
  EXPECT_FALSE(Input::getButton("grab"));
}

TEST_F(UiTest, KeyboardBindingDrivesTheSameVirtualButton) {
  GameObject* o = widget("Grab", {500, -250}, {120, 120});
  o->addComponent<Image>();
  auto* h = o->addComponent<HoldButton>();
  h->button = "grab";  // its default key is E
  Input::setKey("E", true);
  world.step();
  EXPECT_TRUE(Input::getButtonDown("grab"));
  // held() covers the key as well as a touch; no pointer is down here.
  EXPECT_TRUE(h->held());
  Input::setKey("E", false);
  world.step();
  EXPECT_TRUE(Input::getButtonUp("grab"));

  // The same key does nothing while the control is hidden.
  o->setActive(false);
  Input::setKey("E", true);
  world.step();
  EXPECT_FALSE(Input::getButton("grab"));
  // Let go before the control is shown again, so this old press cannot count as a new one.
  Input::setKey("E", false);

  // A chosen key replaces the default.
  o->setActive(true);
  h->key = "R";
  // E now stays down for the rest of the test, so the press seen at the end can come only from R.
  Input::setKey("E", true);
  world.step();
  EXPECT_FALSE(Input::getButton("grab"));
  Input::setKey("R", true);
  world.step();
  EXPECT_TRUE(Input::getButton("grab"));
}

TEST_F(UiTest, KeysDriveTheShownJoystick) {
  GameObject* o = widget("Move", {-400, -200}, {240, 240});
  o->addComponent<Joystick>();
  // Two keys at once make the direction (1, 1), which is brought to length 1. A diagonal is
  // therefore no faster than a straight push.
  Input::setKey("D", true);
  Input::setKey("W", true);
  world.step();
  EXPECT_NEAR(Input::getAxis("Horizontal"), 0.7071f, 1e-3);
  EXPECT_NEAR(Input::getAxis("Vertical"), 0.7071f, 1e-3);
  Input::setKey("D", false);
  Input::setKey("W", false);
  // The arrows work beside WASD on a stick whose keys were left at their default.
  Input::setKey("Left", true);
  world.step();
  EXPECT_NEAR(Input::getAxis("Horizontal"), -1, 1e-4);
  Input::setKey("Left", false);
  // A partial push comes through as 0.6 and is not rounded up to a full one.
  Input::setRawAxis("Pad leftx", 0.6f);
  world.step();
  EXPECT_NEAR(Input::getAxis("Horizontal"), 0.6f, 1e-4);
}

// A stick holds its axes from the source that moves it: letting go of that source (as a lost focus does)
// clears the axis at once, letting go of another leaves it.
TEST_F(UiTest, AStickHoldsItsAxesFromTheSourceThatMovesIt) {
  using Src = Input::Source;
  GameObject* stick = widget("Move", {-400, -200}, {240, 240});
  stick->addComponent<Joystick>()->radius = 80;
  struct Case {
    const char* what;
    // `stop` undoes exactly what `move` did, so each round begins with nothing held.
    std::function<void()> move, stop;
    Src source;
  };
  const Vec2 centre = at({-400, -200});
  const std::vector<Case> cases = {
      {"a drag",
       [&] {
         UI::pointerDown(1, centre);
         // Exactly the radius of 80, which is a full push to the right.
         UI::pointerMove(1, centre + Vec2(80, 0));
       },
       [&] { UI::pointerUp(1, centre + Vec2(80, 0)); }, Src::Touch},
      {"a key", [] { Input::setKey("D", true); }, [] { Input::setKey("D", false); }, Src::Keyboard},
      {"the pad", [] { Input::setRawAxis("Pad leftx", 0.9f); }, [] { Input::setRawAxis("Pad leftx", 0); },
       Src::Controller},
  };
  for (const Case& c : cases)
    for (Src other : {Src::Touch, Src::Keyboard, Src::Controller}) {
      // The stick's own source is let go of further down in every round, so the first release must
      // be a different one. That makes two rounds for each case, six in all.
      if (other == c.source) continue;
      SCOPED_TRACE(std::string(c.what) + ", another source let go of: " + std::to_string(static_cast<int>(other)));
      c.move();
      world.step();
      // Without a moved axis, the checks on letting go would prove nothing.
      ASSERT_GT(Input::getAxis("Horizontal"), 0.5f);
      // No step comes between a release and its check: the axis must react at once, not at the
      // next frame.
      Input::releaseAll(other);
      EXPECT_GT(Input::getAxis("Horizontal"), 0.5f) << "another source's letting go took it";
      Input::releaseAll(c.source);
      EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0) << "its own source's letting go left it";
      // releaseAll is not relied on to undo the raw input, so the finger, key or pad is also put
      // back before the next round.
      c.stop();
      world.step();
      EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0);
    }
}

TEST_F(UiTest, AStickTakesTheKeyGroupsItNamesHoweverTheyAreSpaced) {
  struct Case {
    const char* keys;
    const char* pressed;
    float horizontal;
  };
  // Group names are separated by blanks or tabs, and extra ones do not matter. "WASDArrows"
  // written as one word names no group, so neither D nor Right moves the stick. A group that is
  // not named is off: with "IJKL" alone, D gives 0.
  const Case cases[] = {{"IJKL", "L", 1},          {"IJKL", "D", 0},         {" Arrows\tIJKL ", "J", -1},
                        {"Arrows  IJKL", "Right", 1}, {"WASDArrows", "D", 0},  {"WASDArrows", "Right", 0},
                        {"none", "D", 0},          {"", "A", -1},            {"", "Left", -1}};
  GameObject* o = widget("Move", {-400, -200}, {240, 240});
  auto* j = o->addComponent<Joystick>();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("keys '") + c.keys + "', pressed " + c.pressed);
    // The same stick is used for all rows, so it must notice a change to its key groups while it
    // is running.
    j->keys = c.keys;
    Input::setKey(c.pressed, true);
    world.step();
    EXPECT_NEAR(Input::getAxis("Horizontal"), c.horizontal, 1e-4);
    // Key state outlasts the row; a key left down would push the stick in the next one.
    Input::setKey(c.pressed, false);
    world.step();
    EXPECT_NEAR(Input::getAxis("Horizontal"), 0, 1e-4);
  }
}

TEST_F(UiTest, ButtonKeyClicksItWhileShownAndLive) {
  Button* b = button("Pause", {0, 300});
  b->key = "P";
  Input::setKey("P", true);
  world.step();
  Input::setKey("P", false);
  world.step();
  // A frame with the key down and one with it up make one click together, not one for each.
  EXPECT_EQ(probe->clicks, 1);
  b->interactable = false;
  Input::setKey("P", true);
  world.step();
  // The count stays at 1: a greyed button ignores its key just as it ignores a touch.
  EXPECT_EQ(probe->clicks, 1);
}

TEST_F(UiTest, DragOnNoWidgetIsALookDrag) {
  button("B", {0, 0});
  // Well away from the button, which covers only 100 by 40 around the screen's centre.
  UI::pointerDown(7, at({-500, 200}));
  world.step();
  EXPECT_TRUE(Input::pointerHeld());
  EXPECT_FALSE(UI::pointerOverUI(7));
  UI::pointerMove(7, at({-480, 200}));  // 20 reference pixels right
  world.step();
  EXPECT_GT(Input::getAxis("Mouse X"), 0.5f);
  // The look axis gives the motion within a frame, not the distance from where the drag began, so
  // a still finger must read 0.
  world.step();  // no motion this frame
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0);
  UI::pointerUp(7, at({-480, 200}));
  world.step();
  EXPECT_FALSE(Input::pointerHeld());
  // A drag that starts on a widget does not look around.
  UI::pointerDown(8, at({0, 0}));
  // Where the drag starts decides its use. It begins on the button, so even a move of 60 pixels
  // adds nothing to the look axis.
  UI::pointerMove(8, at({60, 0}));
  world.step();
  EXPECT_TRUE(UI::pointerOverUI(8));
  EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0);
}

TEST_F(UiTest, ShownControlKeysListWhatTheKeyboardDoes) {
  widget("Move", {-400, -200}, {240, 240})->addComponent<Joystick>();
  widget("Grab", {500, -250}, {120, 120})->addComponent<HoldButton>()->button = "grab";
  auto keys = UI::shownControlKeys(world);
  // The stick was added with no keys or axes set, so this line spells out its defaults. The texts
  // are compared whole, so any change to the wording has to be made here as well.
  EXPECT_NE(std::find(keys.begin(), keys.end(), "WASD/Arrows: Horizontal / Vertical"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "E: grab (rope / pull)"), keys.end());
}

}  // namespace
}  // namespace sky
