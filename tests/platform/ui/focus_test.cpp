// The keyboard and controller focus of the menus: what it reaches, moving, pressing and going back.
#include "platform/input.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace sky {

// Remembers which of its buttons was clicked.
class FocusProbe : public Behaviour {
  SKY_TYPE(FocusProbe, Behaviour)
  std::vector<std::string> clicks;
  void Clicked(std::string which) { clicks.push_back(std::move(which)); }
};
void FocusProbe::reflect(Reflector<FocusProbe>& r) { r.bind("Clicked", &FocusProbe::Clicked); }
SKY_REGISTER(FocusProbe)

namespace {

class FocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::reset();
    UI::cancelPointers();
    UI::setScreenSize(1280, 720);
    Log::setEcho(false);
    canvas = world.createObject("Canvas");
    canvas->addComponent<Canvas>()->navigation = true;
    probe = world.createObject("Probe")->addComponent<FocusProbe>();
  }
  void TearDown() override {
    UI::cancelPointers();
    Input::reset();
  }
  Button* button(const char* name, Vec2 pos, GameObject* parent = nullptr) {
    GameObject* o = world.createObject(name, &(parent ? parent : canvas)->transform());
    o->addComponent<UIRect>()->anchorAt({0.5f, 0.5f}, pos, {200, 80});
    o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    b->onClick.push_back(UIAction{Ref<GameObject>(&probe->gameObject()), "Clicked", std::string(name)});
    return b;
  }
  // One press of a key, as a frame with it down and one with it up.
  void key(const char* k) {
    Input::setKey(k, true);
    world.step();
    Input::setKey(k, false);
    world.step();
  }
  std::string focused() {
    GameObject* f = UI::focused(world);
    return f ? f->name() : "";
  }
  World world;
  GameObject* canvas = nullptr;
  FocusProbe* probe = nullptr;
};

TEST_F(FocusTest, ArrowsMoveToTheNearestControlThatWayAndEnterPresses) {
  button("A", {-300, 100});
  button("B", {0, 100});
  button("C", {300, 100});
  button("D", {0, -100});
  world.step();
  EXPECT_FALSE(UI::focusVisible());
  key("Down");  // the first key only shows the focus, top left
  EXPECT_TRUE(UI::focusVisible());
  EXPECT_EQ(focused(), "A");
  key("Right");
  EXPECT_EQ(focused(), "B");
  key("Down");
  EXPECT_EQ(focused(), "D");
  key("Down");  // nothing further down
  EXPECT_EQ(focused(), "D");
  key("Up");
  key("Right");
  EXPECT_EQ(focused(), "C");
  key("Return");
  EXPECT_EQ(probe->clicks, (std::vector<std::string>{"C"}));
  // A click hides it; the next key shows it again where it was.
  UI::pointerDown(UI::kMouse, {10, 10});
  UI::pointerUp(UI::kMouse, {10, 10});
  world.step();
  EXPECT_FALSE(UI::focusVisible());
}

TEST_F(FocusTest, CoveredHiddenAndDisabledControlsAreOutOfReach) {
  button("Under", {0, 0});
  button("Off", {0, 200})->interactable = false;
  button("Hidden", {0, -200})->gameObject().setActive(false);
  world.step();
  EXPECT_EQ(UI::focusCandidates(world).size(), 1u);
  // A panel over it takes the touches and the focus.
  GameObject* panel = world.createObject("Panel", &canvas->transform());
  panel->addComponent<UIRect>()->stretch();
  panel->addComponent<Panel>();
  Button* ok = button("Ok", {0, -150}, panel);
  ok->focusFirst = true;
  button("Other", {-300, -150}, panel);
  world.step();
  std::vector<GameObject*> reach = UI::focusCandidates(world);
  ASSERT_EQ(reach.size(), 2u);
  key("Return");
  EXPECT_EQ(focused(), "Ok");  // the control marked to start with
  key("Return");
  EXPECT_EQ(probe->clicks, (std::vector<std::string>{"Ok"}));
  // When the panel goes, the focus follows to what is left.
  panel->setActive(false);
  world.step();
  EXPECT_EQ(focused(), "Under");
}

TEST_F(FocusTest, BackClicksTheTopmostReachableBackButton) {
  Button* back = button("Back", {0, -250});
  back->cancel = true;
  button("Play", {0, 0});
  world.step();
  EXPECT_EQ(UI::cancelTarget(world), back);
  key("Escape");
  EXPECT_EQ(probe->clicks, (std::vector<std::string>{"Back"}));
  back->interactable = false;
  world.step();
  EXPECT_EQ(UI::cancelTarget(world), nullptr);
}

TEST_F(FocusTest, EnterPressesTheShownFocusElseTheButtonWithEnterAsItsKey) {
  button("First", {0, 100});
  button("Resume", {0, -100})->key = "Return";
  world.step();
  UI::setFocus(world, nullptr);
  key("Return");  // no focus shown: the button's own key
  EXPECT_EQ(probe->clicks, (std::vector<std::string>{"Resume"}));
  key("Down");  // shows the focus, on First
  key("Return");
  EXPECT_EQ(probe->clicks, (std::vector<std::string>{"Resume", "First"}));
}

TEST_F(FocusTest, ControllerPadStickAndASteerItToo) {
  button("A", {0, 100});
  button("B", {0, -100});
  world.step();
  key("Pad a");
  EXPECT_EQ(focused(), "A");
  Input::setRawAxis("Pad lefty", 0.9f);  // down, as SDL reports it
  world.step();
  Input::setRawAxis("Pad lefty", 0);
  world.step();
  EXPECT_EQ(focused(), "B");
  key("Pad dpup");
  EXPECT_EQ(focused(), "A");
  key("Pad a");
  EXPECT_EQ(probe->clicks, (std::vector<std::string>{"A"}));
}

TEST_F(FocusTest, LeftAndRightChangeAFocusedSlider) {
  GameObject* o = world.createObject("Volume", &canvas->transform());
  o->addComponent<UIRect>()->anchorAt({0.5f, 0.5f}, {0, 0}, {400, 40});
  auto* s = o->addComponent<Slider>();
  s->minValue = 0;
  s->maxValue = 100;
  s->wholeNumbers = true;
  s->value = 50;
  world.step();
  key("Right");  // shows the focus
  key("Right");
  EXPECT_EQ(s->value, 55);
  key("Left");
  key("Left");
  EXPECT_EQ(s->value, 45);
}

TEST_F(FocusTest, CanvasesWithoutNavigationAreLeftAlone) {
  canvas->getComponent<Canvas>()->navigation = false;
  button("Hud", {0, 0});
  world.step();
  key("Return");
  key("Return");
  EXPECT_TRUE(probe->clicks.empty());
  EXPECT_TRUE(UI::focusCandidates(world).empty());
}

TEST_F(FocusTest, DraggingMovesAWidgetAndAFloatingStickCentresOnTheThumb) {
  GameObject* d = world.createObject("Knob", &canvas->transform());
  auto* r = d->addComponent<UIRect>();
  r->anchorAt({0.5f, 0.5f}, {0, 0}, {100, 100});
  d->addComponent<Image>();
  d->addComponent<Draggable>();
  UI::pointerDown(UI::kMouse, {640, 360});
  UI::pointerMove(UI::kMouse, {700, 330});
  world.step();
  EXPECT_TRUE(d->getComponent<Draggable>()->held());
  UI::pointerUp(UI::kMouse, {700, 330});
  world.step();
  EXPECT_FLOAT_EQ(r->position.x, 60);
  EXPECT_FLOAT_EQ(r->position.y, 30);  // layout y is up

  GameObject* stick = world.createObject("Stick", &canvas->transform());
  stick->addComponent<UIRect>()->anchorAt({0, 0}, {190, 190}, {280, 280});
  auto* j = stick->addComponent<Joystick>();
  j->floating = true;
  world.step();
  UI::pointerDown(1, {500, 200});  // free space on the left half, far from the stick
  world.step();
  EXPECT_TRUE(j->dragging());
  EXPECT_FLOAT_EQ(j->center().x, 500);
  EXPECT_FLOAT_EQ(j->center().y, 520);
  UI::pointerMove(1, {570, 200});
  world.step();
  EXPECT_NEAR(j->value().x, 1.0f, 1e-4f);
  UI::pointerUp(1, {570, 200});
  world.step();
  EXPECT_FALSE(j->dragging());
  UI::pointerDown(2, {1000, 200});  // the right half looks around instead
  world.step();
  EXPECT_FALSE(j->dragging());
  UI::pointerUp(2, {1000, 200});
}

}  // namespace
}  // namespace sky
